#pragma once
// Opening one RADIUS service at start-up: a missing service is installed by
// running its install command from the program's directory and opened again
// after 4000 ms; access denied ends the program; any other failure is shown,
// its reason written to the debug window, and the program goes on without the service.
#include "ConsolePlatform.h"
#include "ServiceContract.h"

#include <functional>

class ServiceStartup {
public:
    enum class Outcome {
        Opened,         // opened at once
        Installed,      // missing, installed and opened
        NotInstalled,   // missing; installed but still not openable (no message)
        InstallFailed,  // missing; the install process could not be created
        OpenFailed,     // another error, shown as "Service Error"
        AccessDenied,   // shown as "ACCESS-DENIED"; the program must end
        SecurityFailed, // the service object's security part failed; nothing shown yet
    };
    struct Result {
        std::unique_ptr<ServiceControl> service;
        Outcome outcome = Outcome::OpenFailed;
    };

    // The debug lines of one service.
    struct Lines {
        const char* notFound;
        const char* unableToInstall;
        const char* installed;
    };
    static const Lines AuthenticationLines;
    static const Lines AccountingLines;

    static Result open(ConsolePlatform& platform, const RadiusService& which, const Lines& lines,
                       const std::function<void(const QString&)>& addDebugLine);
};
