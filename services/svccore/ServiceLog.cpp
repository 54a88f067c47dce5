#include "ServiceLog.h"

#include "InstanceDir.h"
#include "LogText.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ServiceLog::ServiceLog(const QString& programName)
    : m_file(InstanceDir::file(programName + QStringLiteral(".log")))
{
}

bool ServiceLog::write(const QString& rawLine) const
{
    // Lines carry text from packets and drivers: one event stays one line, and
    // no escape sequence reaches the terminal of a debug run.
    const QString line = LogText::printable(rawLine, int(rawLine.size()));
    const QString stamped = QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" [")
                            + QString::number(::getpid()) + QStringLiteral("] ") + line;
    if (m_echo) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    InstanceDir::ensure();
    const QByteArray path = QFile::encodeName(m_file);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // The manager keeps what a service writes to standard error: a line
        // that has no log to go to (an instance closed to the service's
        // account, say) is not lost, and neither is why.
        const int err = errno;
        std::fprintf(stderr, "%s (cannot write %s: %s)\n", qPrintable(line), path.constData(), std::strerror(err));
        std::fflush(stderr);
        return false;
    }
    // The log is the service's and the administrators': in an instance shared
    // with the services' group (root's), a log root makes is open to that group.
    struct stat file, dir;
    if (::fstat(fd, &file) == 0 && file.st_uid == ::geteuid() && file.st_gid == ::getegid()
        && ::stat(QFile::encodeName(InstanceDir::path()).constData(), &dir) == 0 && (dir.st_mode & S_IWGRP)
        && dir.st_gid != ::getegid() && ::fchown(fd, uid_t(-1), dir.st_gid) == 0)
        ::fchmod(fd, 0660);
    const QByteArray bytes = stamped.toUtf8() + '\n';
    [[maybe_unused]] ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    return true;
}

void ServiceLog::report(const QString& rawLine) const
{
    // A debug run has shown it on its terminal already.
    if (!write(rawLine) || m_echo) return;
    std::fprintf(stderr, "%s\n", qPrintable(LogText::printable(rawLine, int(rawLine.size()))));
    std::fflush(stderr);
}
