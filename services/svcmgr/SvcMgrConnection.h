#pragma once
// One connection to the manager: a client handle (the manager or one service)
// or a service program's control channel. Who is calling comes from the
// socket's peer credentials, taken once when the connection arrives.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <sys/types.h>

class QLocalSocket;

class SvcMgrConnection : public QObject {
    Q_OBJECT
public:
    enum Kind { Unbound, Manager, Service, ServiceProgram };

    explicit SvcMgrConnection(QLocalSocket* socket, QObject* parent = nullptr);

    bool hasCredentials() const { return m_credOk; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    pid_t pid() const { return m_pid; }

    void send(const QJsonObject& message);
    void close();

    Kind kind = Unbound;
    QString serviceName;    // Service and ServiceProgram
    quint32 granted = 0;    // access granted when the handle was opened
    bool busy = false;      // a request is being answered
    QList<QJsonObject> queued;  // requests waiting for it

signals:
    void message(const QJsonObject& message);
    void closed();

private:
    void onReadyRead();

    QLocalSocket* m_socket;
    QByteArray m_buffer;
    bool m_credOk = false;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
    pid_t m_pid = 0;
};
