#pragma once
// What a service settings window does with its service, apart from the
// window: open it (with the message for a refused or missing service), start,
// stop, debug-start, change the start type, and restart it after a settings
// change. Every pause goes through the Clock.
#include "TServiceManager.h"

#include <QString>
#include <memory>

class TSettingsService {
public:
    explicit TSettingsService(const QString& serviceName);
    virtual ~TSettingsService();

    struct Opened {
        bool ok = false;
        QString text, caption;  // the message box to show when not ok
        bool accessDenied = false;
        bool notInstalled = false;
    };
    Opened Open();

    TServiceManager* Manager() const { return m_manager.get(); }

    // Each returns the state name reached; the manager's errors pass through.
    QString Start();
    QString Stop();
    // Stops the service for a debug run and gives the command to run.
    TServiceManager::DebugCommand PrepareDebug();
    // The state name after a fresh status read.
    QString QueryState();
    // Stops and starts the service when it runs; a null text when it does not.
    QString RestartIfRunning();
    // Automatic (2) or on-demand (3) start; a stopped service set to start
    // automatically is started as Start does. The state name reached.
    QString SetAutoStart(bool automatic);

    static constexpr int WaitMs = 2000;

private:
    QString waitFor(quint32 state);
    QString m_name;
    std::unique_ptr<TServiceManager> m_manager;
};
