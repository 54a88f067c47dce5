#pragma once
// What the accounting window does with the "RADIUS Accounting" service and
// its two settings, apart from the window: open it (with the messages for a
// refused or missing service), start, stop, debug-start, and the restart
// after a settings change. Waits go through the Clock.
#include <QString>
#include <memory>

class TServiceManager;

class TAcctServiceControl {
public:
    TAcctServiceControl();
    ~TAcctServiceControl();

    struct Opened {
        bool ok = false;
        QString text, caption;  // the message box to show when not ok
        bool notInstalled = false;
    };
    Opened Open();

    TServiceManager* AcctManager() const { return m_manager.get(); }

    // Each returns the state name reached.
    QString Start();
    QString Stop();
    QString StartDebug();
    // Stops and starts the service when it runs; a null text when it does not.
    QString RestartIfRunning();

    struct Settings {
        int port = 1646;
        int threads = 1;
    };
    static Settings ReadSettings();
    static void WriteSettings(const Settings& s);

private:
    QString waitFor(quint32 state);
    std::unique_ptr<TServiceManager> m_manager;
};
