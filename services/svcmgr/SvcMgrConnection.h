#pragma once
// One connection to the manager: a client handle (the manager or one service)
// or a service program's control channel. Who is calling comes from the
// socket's peer credentials, taken once when the connection arrives.
//
// A connection holds little: a request may be 64 KiB, at most MaxQueued
// requests wait and MaxUnsentBytes of replies stay unread before it reads no
// further; a connection that opens no handle, or leaves a request or its
// replies half-way, for StallTimeoutMs is closed.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalSocket;
class QTimer;

class SvcMgrConnection : public QObject {
    Q_OBJECT
public:
    enum Kind { Unbound, Manager, Service, ServiceProgram };

    static constexpr int MaxRequestBytes = 64 * 1024;
    static constexpr int MaxQueued = 16;
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;
    static constexpr int StallTimeoutMs = 10000;

    // Takes over the connected socket fd.
    explicit SvcMgrConnection(int fd, QObject* parent = nullptr);

    bool hasCredentials() const { return m_credOk; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    pid_t pid() const { return m_pid; }

    void send(const QJsonObject& message);
    void close();
    // Reads on after the queue shrank or replies were taken.
    void resume();
    // Takes at once what the peer sent and the event loop has not read yet
    // (a program's last status, sent just before it exited).
    void readWaiting();

    Kind kind = Unbound;
    QString serviceName;    // Service and ServiceProgram
    QString fromProgramOf;  // the service whose running program made the connection, if any
    quint64 serviceId = 0;  // the service a Service handle was opened on
    quint32 granted = 0;    // access granted when the handle was opened
    bool busy = false;      // a request is being answered
    QList<QJsonObject> queued;  // requests waiting for it

signals:
    void message(const QJsonObject& message);
    void closed();

private:
    bool paused() const;
    void readMore();
    void updateStallTimer();

    QLocalSocket* m_socket;
    QTimer* m_stall;
    QByteArray m_buffer;
    bool m_credOk = false;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
    pid_t m_pid = 0;
};
