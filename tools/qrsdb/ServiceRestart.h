#pragma once
// Restarts, through the service manager, those of the two RADIUS services
// that are running, so they read the database settings anew. A service that
// is stopped (or not installed) is left as it is.
#include <QString>
#include <QStringList>

class ServiceRestart {
public:
    static constexpr int StopWaitMs = 30000;
    static constexpr int PollMs = 250;

    // Returns false when a running service could not be restarted; *report
    // gets one line per service.
    static bool restartRunning(QStringList* report);
};
