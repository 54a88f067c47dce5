#pragma once
// A service program's debug run as a child of the console: its standard
// output and error come back as lines, escaped (a line from a packet can hold
// any byte) and cut to a length; Stop asks it to end (SIGTERM) and kills it
// when it has not ended after the grace period.
#include "TServiceManager.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

class TDebugRun : public QObject {
    Q_OBJECT
public:
    static constexpr int GraceMs = 5000;
    static constexpr int MaxLineChars = 2000;

    explicit TDebugRun(QObject* parent = nullptr);
    ~TDebugRun() override;

    // False with the system's reason when the program cannot be started.
    bool Start(const TServiceManager::DebugCommand& command, QString* error);
    void Stop();
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    // Stop's wait before the kill (tests shorten it).
    int graceMs = GraceMs;

signals:
    void line(const QString& text);
    void finished(const QString& how);  // "exit code 0", "killed", ...

private:
    void take(QByteArray& pending, const QByteArray& data, bool flush);

    QProcess m_process;
    QTimer m_kill;
    QByteArray m_out, m_err;
    bool m_killed = false;
};
