#pragma once
// The window of a service's debug run, titled with the service's display
// name: its output live, with a bounded scroll-back. Closing the window ends
// the run (cleanly, then killed after the grace period); the window goes
// when the program has ended. It outlives the settings window that opened it.
#include "TDebugRun.h"
#include "TSettingsService.h"

#include <QWidget>

class QPlainTextEdit;

class TDebugRunWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLines = 5000;

    // Starts the run in a new window beside owner; nullptr with the reason
    // when the program cannot be started.
    static TDebugRunWindow* Open(QWidget* owner, const TServiceManager::DebugCommand& command, QString* error);

    // A settings window's "Start Debug": stops the service, opens the run's
    // window beside owner and returns the service's state name. A program
    // that cannot start raises its reason.
    static QString StartFor(QWidget* owner, TSettingsService& service);

    QPlainTextEdit* Memo;
    TDebugRun& Run() { return m_run; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TDebugRunWindow(QWidget* owner);
    TDebugRun m_run;
    bool m_ended = false;
};
