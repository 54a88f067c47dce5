#pragma once
// What the console expects of the two RADIUS services: their names, their
// executables beside the console, the command lines it runs and the keys
// they read.
#include "ConfigValues.h"

#include <QString>
#include <QStringList>

struct RadiusService {
    const char* serviceName;   // name in the service manager
    const char* executable;    // file name, in the console's own directory
    const char* installTitle;  // window title of the install process
    ConfigFamily family;       // the key the service reads
    int defaultUdpPort;
};

namespace ServiceContract {

inline constexpr RadiusService Authentication{"RADIUS Authentication", "authsvc",
                                              "Installing Radius Service", ConfigFamily::AuthService,
                                              1645};
inline constexpr RadiusService Accounting{"RADIUS Accounting", "acctsvc",
                                          "Installing Radius Accounting Service",
                                          ConfigFamily::AcctService, 1646};

// The console's directory with a trailing slash.
QString programDir();
QString executablePath(const RadiusService& s);

// The install command as text: the console's directory followed by
// "authsvc -install". To run it, use the program and arguments separately so
// a directory with blanks still names the right file.
QString installCommandLine(const RadiusService& s);
QStringList installArguments();  // {"-install"}

// The debug command line: the binary path the service manager holds, one
// blank, "-debug"; again run as that program with debugArguments().
QString debugCommandLine(const QString& binaryPath);
QStringList debugArguments();  // {"-debug"}

// The sections of its key that a service reads.
QStringList registrySections(const RadiusService& s);

}  // namespace ServiceContract
