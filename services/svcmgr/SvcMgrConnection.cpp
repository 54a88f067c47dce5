#include "SvcMgrConnection.h"

#include "ScmFrame.h"

#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

SvcMgrConnection::SvcMgrConnection(int fd, QObject* parent)
    : QObject(parent), m_socket(new QLocalSocket(this)), m_stall(new QTimer(this))
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred) {
        m_credOk = true;
        m_uid = cred.uid;
        m_gid = cred.gid;
        m_pid = cred.pid;
    }
    if (!m_socket->setSocketDescriptor(fd)) {
        ::close(fd);
        m_credOk = false;
    }
    // Qt reads no further than this while the requests wait, so a flood stays in the kernel.
    m_socket->setReadBufferSize(MaxRequestBytes);
    m_stall->setSingleShot(true);
    m_stall->setInterval(StallTimeoutMs);
    connect(m_stall, &QTimer::timeout, m_socket, &QLocalSocket::abort);
    connect(m_socket, &QLocalSocket::readyRead, this, &SvcMgrConnection::readMore);
    connect(m_socket, &QLocalSocket::bytesWritten, this, &SvcMgrConnection::resume);
    connect(m_socket, &QLocalSocket::disconnected, this, &SvcMgrConnection::closed);
    updateStallTimer();
}

void SvcMgrConnection::send(const QJsonObject& message)
{
    if (m_socket->state() != QLocalSocket::ConnectedState) return;
    m_socket->write(ScmFrame::encode(message));
    m_socket->flush();
    updateStallTimer();
}

void SvcMgrConnection::close() { m_socket->disconnectFromServer(); }

void SvcMgrConnection::resume() { readMore(); }

void SvcMgrConnection::readWaiting()
{
    if (m_socket->state() == QLocalSocket::ConnectedState) m_socket->waitForReadyRead(0);
    readMore();
}

bool SvcMgrConnection::paused() const
{
    return queued.size() >= MaxQueued || m_socket->bytesToWrite() > MaxUnsentBytes;
}

void SvcMgrConnection::readMore()
{
    while (!paused() && m_socket->state() == QLocalSocket::ConnectedState) {
        if (m_buffer.size() >= 4 && qFromBigEndian<quint32>(m_buffer.constData()) > quint32(MaxRequestBytes)) {
            m_socket->abort();  // a stream that broke framing cannot be resynchronised
            return;
        }
        QJsonObject msg;
        const ScmFrame::Result r = ScmFrame::take(m_buffer, &msg);
        if (r == ScmFrame::Bad) {
            m_socket->abort();
            return;
        }
        if (r == ScmFrame::Complete) {
            emit message(msg);
            continue;
        }
        // Only as much as the frame under way still needs.
        const qint64 need = m_buffer.size() < 4 ? 4 - m_buffer.size()
                                                : 4 + qint64(qFromBigEndian<quint32>(m_buffer.constData())) - m_buffer.size();
        const QByteArray more = m_socket->read(need);
        if (more.isEmpty()) break;
        m_buffer += more;
    }
    updateStallTimer();
}

void SvcMgrConnection::updateStallTimer()
{
    // Waiting for a handle to be opened, for the rest of a request, or for the
    // caller to take its replies: each may take only so long.
    const bool stalled = kind == Unbound || !m_buffer.isEmpty() || m_socket->bytesToWrite() > MaxUnsentBytes;
    if (kind == ServiceProgram || !stalled) m_stall->stop();
    else if (!m_stall->isActive()) m_stall->start();
}
