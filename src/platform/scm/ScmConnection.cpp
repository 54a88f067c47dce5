/*
 * Opens a Unix stream socket to the manager, checks that the peer runs as root or as this account,
 * and then carries one length-framed JSON request and its reply at a time. The descriptor m_fd and
 * the receive buffer m_buffer are shared by every call. Any send, receive, framing or timeout
 * failure in request closes the connection, so isOpen turns false and open must be called again
 * before the next request.
 */
#include "ScmConnection.h"

#include "ScmFrame.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

ScmConnection::~ScmConnection() { close(); }

void ScmConnection::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    // Dropping buffered bytes keeps a half-read reply from an earlier connection from being taken
    // as the answer on the next one.
    m_buffer.clear();
}

bool ScmConnection::open(const QString& socketPath, QString* error)
{
    // Reopening always drops the previous socket first, so one object never holds two descriptors.
    close();
    const QByteArray native = socketPath.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled and the copy leaves out the terminating NUL, so the path needs one spare
    // byte; a path exactly sizeof sun_path bytes long is refused.
    if (native.size() >= int(sizeof addr.sun_path)) {
        *error = QStringLiteral("The service manager socket path is too long (%1)").arg(socketPath);
        return false;
    }
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("Cannot create a socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved before close(), which may overwrite it.
        const int e = errno;
        ::close(fd);
        *error = QStringLiteral("The service manager is not running (socket %1: %2)")
                     .arg(socketPath, QString::fromLocal8Bit(strerror(e)));
        return false;
    }
    // The peer is checked before anything is written, so no request reaches a socket held by
    // another account.
    if (!answeredByManager(fd, socketPath, error)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool ScmConnection::answeredByManager(int fd, const QString& socketPath, QString* error)
{
    // Only root's manager or one of this account's own is believed: anyone
    // else answering there could show a false status and read what we send.
    ucred cred{};
    socklen_t len = sizeof cred;
    // A short answer is refused like a failed call, so uid is never read from a partly filled
    // record.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        *error = QStringLiteral("Cannot tell who answers on %1").arg(socketPath);
        return false;
    }
    if (cred.uid == 0 || cred.uid == ::geteuid()) return true;
    *error = QStringLiteral("The program answering on %1 is not a service manager of root or of this account "
                            "(it runs as uid %2)")
                 .arg(socketPath)
                 .arg(cred.uid);
    return false;
}

bool ScmConnection::writeAll(const QByteArray& data, QString* error)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error here instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = QStringLiteral("The service manager closed the connection");
            return false;
        }
        done += n;
    }
    return true;
}

bool ScmConnection::request(const QJsonObject& message, QJsonObject* reply, int timeoutMs, QString* error)
{
    if (m_fd < 0) {
        *error = QStringLiteral("Not connected to the service manager");
        return false;
    }
    if (!writeAll(ScmFrame::encode(message), error)) {
        close();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The buffer is checked before polling, because bytes read earlier may already hold the
        // whole reply.
        switch (ScmFrame::take(m_buffer, reply)) {
        case ScmFrame::Complete:
            return true;
        case ScmFrame::Bad:
            *error = QStringLiteral("The service manager sent a damaged reply");
            close();
            return false;
        case ScmFrame::Incomplete:
            break;
        }
        // The wait shrinks as time passes: with a timeout of 35000 ms and 34990 ms gone, poll
        // waits at most 10 ms.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) {
            *error = QStringLiteral("The service manager did not answer in time");
            close();
            return false;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll timeout goes back to the top, where the remaining-time check ends the request.
        if (r <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // recv returning 0 means the manager closed its end.
        if (n <= 0) {
            *error = QStringLiteral("The service manager closed the connection");
            close();
            return false;
        }
        m_buffer.append(chunk, int(n));
    }
}
