#include "SvcMgrConnection.h"

#include "ScmFrame.h"

#include <QLocalSocket>

#include <sys/socket.h>

SvcMgrConnection::SvcMgrConnection(QLocalSocket* socket, QObject* parent) : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0
        && len == sizeof cred) {
        m_credOk = true;
        m_uid = cred.uid;
        m_gid = cred.gid;
        m_pid = cred.pid;
    }
    connect(socket, &QLocalSocket::readyRead, this, &SvcMgrConnection::onReadyRead);
    connect(socket, &QLocalSocket::disconnected, this, &SvcMgrConnection::closed);
}

void SvcMgrConnection::send(const QJsonObject& message)
{
    if (m_socket->state() != QLocalSocket::ConnectedState) return;
    m_socket->write(ScmFrame::encode(message));
    m_socket->flush();
}

void SvcMgrConnection::close() { m_socket->disconnectFromServer(); }

void SvcMgrConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // A stream that broke framing cannot be resynchronised.
    if (!ScmFrame::takeAll(m_buffer, [this](const QJsonObject& m) { emit message(m); })) m_socket->abort();
}
