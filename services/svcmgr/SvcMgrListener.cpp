#include "SvcMgrListener.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }
QByteArray native(const QString& p) { return QFile::encodeName(p); }
}  // namespace

SvcMgrListener::SvcMgrListener(QObject* parent) : QObject(parent) {}

SvcMgrListener::~SvcMgrListener()
{
    close();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

void SvcMgrListener::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        // Only a socket we made is removed, never what may have replaced it.
        struct stat st;
        if (::lstat(native(m_path).constData(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(native(m_path).constData());
    }
    m_fd = -1;
    if (m_reserveFd >= 0) ::close(m_reserveFd);
    m_reserveFd = -1;
}

bool SvcMgrListener::safeDirectory(const QString& dir, QString* error)
{
    const QByteArray d = native(dir);
    if (::mkdir(d.constData(), 0755) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create the socket directory %1: %2").arg(dir, sysError());
        return false;
    }
    struct stat st;
    if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("The socket directory %1 is not a directory").arg(dir);
        return false;
    }
    const bool othersWrite = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !(st.st_mode & S_ISVTX));
    if (st.st_uid != ::geteuid() || othersWrite) {
        *error = QStringLiteral("The socket directory %1 must belong to uid %2 and be writable by no other account "
                                "(it belongs to uid %3, mode %4)")
                     .arg(dir)
                     .arg(::geteuid())
                     .arg(st.st_uid)
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

bool SvcMgrListener::listen(const QString& path, const QString& lockPath, QString* error, bool* alreadyRunning)
{
    *alreadyRunning = false;
    m_path = path;
    if (!safeDirectory(QFileInfo(path).absolutePath(), error)) return false;

    // One manager per socket: the lock lives as long as the process.
    m_lockFd = ::open(native(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st;
    if (m_lockFd < 0 || ::fstat(m_lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_nlink != 1) {
        *error = QStringLiteral("The lock file %1 is not this manager's own plain file").arg(lockPath);
        return false;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        *alreadyRunning = true;
        *error = QStringLiteral("A service manager is already running (socket %1)").arg(path);
        return false;
    }
    // The lock file names the running manager, for scripts that must stop it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0) < 0) {
        *error = QStringLiteral("Cannot write the lock file %1: %2").arg(lockPath, sysError());
        return false;
    }

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = native(path);
    if (p.size() >= int(sizeof addr.sun_path)) {
        *error = QStringLiteral("The socket path %1 is too long").arg(path);
        return false;
    }
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // A stale socket of a manager that died; anything else there is left alone.
    if (::lstat(p.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(p.constData());
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Any local account may connect; the access check decides what it may do.
    const mode_t old = ::umask(0);
    const bool bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(m_fd, 64) != 0) {
        *error = QStringLiteral("Cannot listen on %1: %2").arg(path, sysError());
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SvcMgrListener::onReadable);
    return true;
}

void SvcMgrListener::onReadable()
{
    for (int i = 0; i < 64; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            m_reportedShortage = false;
            emit accepted(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && m_reserveFd >= 0) {
            // Out of descriptors: free the reserve to take the caller off the
            // queue and close it, so the socket is not readable forever.
            ::close(m_reserveFd);
            const int shed = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (shed >= 0) ::close(shed);
            m_reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (!m_reportedShortage) qWarning("qrs-svcmgr: out of file descriptors; a connection was refused");
            m_reportedShortage = true;
            continue;
        }
        if (errno == EMFILE || errno == ENFILE) {
            // Not even the reserve is left: rest a moment rather than spin.
            m_notifier->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (m_reserveFd < 0) m_reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (m_notifier) m_notifier->setEnabled(true);
            });
        }
        return;  // EAGAIN, or a passing error: the notifier calls again
    }
}
