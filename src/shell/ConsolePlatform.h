#pragma once
// What the main window needs of the machine: opening a service by name,
// starting a process, building the service key's security object, and the two
// directories the console works in. Tests derive from it to reach cases the
// real platform cannot give (access denied, a failing security object).
//
// "ProgramDir" is split in two on this platform:
//  - programDir(): the directory of the console's program file, where the
//    service executables (authsvc, acctsvc) and the companion library live;
//  - dataDir(): the instance directory, where the files an administrator may
//    replace or that commands write live (nas.bmp, cvtlog.txt, blocked.txt),
//    since the program's directory is not writable for an installed console.
// Both end with a slash.
#include "ServiceControl.h"

#include <QString>
#include <QStringList>
#include <memory>

class ConsolePlatform {
public:
    struct OpenedService {
        std::unique_ptr<ServiceControl> service;  // null on failure
        quint32 errorCode = 0;                    // 5 access denied, 1060 no such service, ...
        QString errorText;
        // The security part of the service object could not be built (the
        // security error family, not a service manager error).
        bool securityError = false;
    };

    virtual ~ConsolePlatform() = default;

    virtual OpenedService openService(const QString& name);
    // Starts the program without waiting for it. windowTitle names the
    // process's console window where the platform has one. False when the
    // process cannot be created.
    virtual bool startProcess(const QString& program, const QStringList& arguments,
                              const QString& windowTitle);
    // Opens the authentication service key with its security object, then
    // frees it. False, with the error's message, when the security object
    // cannot be built.
    virtual bool openServiceKey(QString* error);

    virtual QString programDir() const;
    virtual QString dataDir() const;
};
