/*
 * Implements a local serial line on a file descriptor with termios and ioctl calls. open takes the
 * device exclusively, configure sets raw 8N1 with reads that return at once, and read, write and
 * purge work directly on the descriptor, retrying calls a signal interrupted. Failures give the
 * path followed by the strerror text of errno.
 */
#include "TtyLine.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void setError(QString* error, const QString& what, int err)
{
    if (error) *error = what + QStringLiteral(": ") + systemText(err);
}
}  // namespace

// Only the listed rates map; configure treats 0 as unsupported, so 14400 is rejected.
unsigned TtyLine::speedConstant(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

bool TtyLine::open(QString* error)
{
    close();
    // Non-blocking only for the open itself: a UART without carrier would
    // otherwise hang here.
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, m_path, errno);
        return false;
    }
    // open accepts regular files and other non-terminals; isatty rejects them.
    if (!isatty(fd)) {
        ::close(fd);
        if (error) *error = m_path + QStringLiteral(": not a serial device");
        return false;
    }
    // Two programs must never share a reader: the lock stops another program
    // that asks for it the same way, TIOCEXCL any later open of the device.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved because close may change it.
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another holder has the lock, so it is reported as EBUSY, a busy
        // device.
        setError(error, m_path, err == EWOULDBLOCK ? EBUSY : err);
        return false;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        const int err = errno;
        ::close(fd);
        setError(error, m_path, err);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Blocking again after the open; reads rely on configure's VMIN and VTIME of 0 to return at
    // once.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    return true;
}

void TtyLine::close()
{
    if (m_fd < 0) return;
    // Lifts the exclusive mode so the next open of the device can succeed.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also drops the lock
    m_fd = -1;
}

bool TtyLine::configure(int baud, QString* error)
{
    if (m_fd < 0) return false;
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        setError(error, m_path, errno);
        return false;
    }
    // cfmakeraw plus the explicit clears make the result independent of the device's earlier
    // settings; CLOCAL ignores modem status lines such as carrier.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const unsigned speed = speedConstant(baud);
    // Checked after tcgetattr but before tcsetattr, so an unsupported speed leaves the device
    // unchanged.
    if (speed == 0) {
        if (error) *error = m_path + QStringLiteral(": unsupported speed %1").arg(baud);
        return false;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        setError(error, m_path, errno);
        return false;
    }
    return true;
}

int TtyLine::bytesWaiting()
{
    if (m_fd < 0) return 0;
    int n = 0;
    // -1 marks a failed line, as the interface defines.
    if (ioctl(m_fd, FIONREAD, &n) != 0) return -1;
    return n;
}

QByteArray TtyLine::read(int count)
{
    QByteArray out;
    if (m_fd < 0 || count <= 0) return out;
    out.resize(count);
    qint64 got = 0;
    // VMIN/VTIME are 0: a read returns what is there and never waits.
    while (got < count) {
        const ssize_t n = ::read(m_fd, out.data() + got, size_t(count - got));
        if (n < 0 && errno == EINTR) continue;
        // 0 means nothing more is waiting, so the loop ends with what arrived; other errors also
        // end it, unreported.
        if (n <= 0) break;
        got += n;
    }
    out.truncate(int(got));
    return out;
}

qint64 TtyLine::write(const QByteArray& bytes, QString* error)
{
    if (m_fd < 0) return 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as EIO; the count written so far
            // is returned.
            setError(error, m_path, n < 0 ? errno : EIO);
            break;
        }
        done += n;
    }
    return done;
}

void TtyLine::purge()
{
    if (m_fd < 0) return;
    // tcdrain waits until output has left; only the input queue is flushed.
    tcdrain(m_fd);
    tcflush(m_fd, TCIFLUSH);
}

bool TtyLine::setModemLine(ModemLine line, bool on, QString* error, bool* notSupported)
{
    if (notSupported) *notSupported = false;
    if (m_fd < 0) return false;
    int bits = line == ModemLine::Rts ? TIOCM_RTS : TIOCM_DTR;
    if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
    const int err = errno;
    // A pseudo-terminal has no modem-control lines.
    if (notSupported) *notSupported = err == ENOTTY || err == EINVAL;
    // The text is set even when notSupported is true.
    setError(error, m_path, err);
    return false;
}
