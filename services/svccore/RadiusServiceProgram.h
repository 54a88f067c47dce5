#pragma once
// The command line shared by the two RADIUS service programs:
//   -install  register the service with the service manager (demand start,
//             binary path: this program's absolute path)
//   -remove   stop it if it runs and delete it
//   -debug    run the service's work in the foreground, titled with the
//             display name, until Ctrl+C
//   (none)    run as the service, when started by the service manager
#include "ServiceContract.h"

#include <QStringList>

class RadiusServiceProgram {
public:
    explicit RadiusServiceProgram(const RadiusService& service) : m_service(service) {}
    // Needs a QCoreApplication. Returns the process exit code.
    int run(const QStringList& args);

    // This program's binary path as the manager keeps it (quoted when it holds blanks).
    static QString ownBinaryPath();

private:
    int install();
    int remove();
    int debug();
    int runAsService();

    const RadiusService& m_service;
};
