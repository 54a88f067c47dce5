#pragma once
// One started service program: the manager is its parent process, so it sees
// the program end whatever the program reports. The program signs on over its
// own connection with a one-time token; controls go to it over that channel
// and its answers come back as status reports.
#include "ScmTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>

class SvcMgrConnection;
class QTimer;

class ServiceRunner : public QObject {
    Q_OBJECT
public:
    // How long a program may take to sign on, and to answer a control.
    static constexpr int SignOnTimeoutMs = 30000;
    static constexpr int ControlTimeoutMs = 30000;
    // What a program writes to standard error (why it could not start, before
    // it has a log of its own) reaches the manager's log up to these bounds.
    static constexpr int MaxErrorLines = 100;
    static constexpr int MaxErrorLineBytes = 1024;

    using ControlDone = std::function<void(quint32 error, const Scm::ServiceStatus& status)>;

    ServiceRunner(const QString& serviceName, QObject* parent = nullptr);
    ~ServiceRunner() override;

    // Starts program with its options under the account named by startName
    // (root's manager only); false with an error code (2 when it cannot be
    // run, 1069 when the account is unknown or root's, see refusal()).
    bool launch(const QString& program, const QStringList& options, const QString& startName, quint32* error);
    QString refusal() const { return m_refusal; }

    QString serviceName() const { return m_name; }
    qint64 pid() const { return m_process->processId(); }
    bool signedOn() const { return m_channel != nullptr; }
    bool isAlive() const { return m_process->state() != QProcess::NotRunning; }
    // The program itself, or a process it started.
    bool isOwnProcess(qint64 pid) const { return isAlive() && isSelfOrDescendant(pid, m_process->processId()); }

    // A registration is honoured only from the program itself (or a process
    // it started) presenting the token it was started with.
    bool acceptSignOn(SvcMgrConnection* channel, const QString& token);

    // Sends a control; done runs with 0 and the program's answer, or with 1053
    // when the program does not answer in time.
    void sendControl(quint32 control, ControlDone done);

    // A status the program reported, unasked or as an answer.
    void statusMessage(const QJsonObject& message);

    // Ends the program: SIGTERM, then SIGKILL after graceMs.
    void terminate(int graceMs = 3000);

signals:
    void signedOnNow();
    void statusReported(const Scm::ServiceStatus& status);
    void signOnTimedOut();
    // One line the program wrote to standard error (raw text, not yet escaped).
    void errorOutput(const QString& line);
    // exitCode is the exit status, or 128 + the signal for a crash.
    void ended(int exitCode, bool crashed);

private:
    static bool isSelfOrDescendant(qint64 pid, qint64 ancestor);
    void failPending(quint32 error);
    // atEnd: the program is gone, so a line without its line break is whole.
    void readErrorOutput(bool atEnd);
    void errorLine(const QByteArray& line);

    QString m_name;
    QProcess* m_process;
    QString m_token;
    QString m_refusal;
    QPointer<SvcMgrConnection> m_channel;
    QTimer* m_signOnTimer;
    quint32 m_nextSeq = 1;
    struct Pending {
        ControlDone done;
        QTimer* timer;
    };
    QHash<quint32, Pending> m_pending;
    QByteArray m_errorBuffer;
    int m_errorLines = 0;
    int m_errorLinesDropped = 0;
    bool m_skippingLine = false;
};
