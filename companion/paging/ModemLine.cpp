/*
 * Drives a modem on a serial device through a file descriptor, with m_fd at -1 while closed. open
 * sets raw, non-blocking, flow-control-free settings with exclusive access and closes any earlier
 * line first. write pushes all bytes and waits for them to leave. waitFor collects answers into
 * the caller's string until one of the given texts shows up or time runs out. dropDtr lowers DTR,
 * and close or the destructor releases the device.
 */
#include "ModemLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Only these six rates map to a termios speed. Any other value gives B0, which isSupportedBaud
// reports as unsupported.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
    }
}

std::string systemText(int code) { return std::strerror(code); }

// A steady clock, so waitFor's deadline is not shifted when the wall clock is set.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ModemLine::~ModemLine() { close(); }

bool ModemLine::isSupportedBaud(int baud) { return speedOf(baud) != B0; }

bool ModemLine::open(const std::string& device, int baud, std::string* error)
{
    close();
    // O_NOCTTY keeps the modem from becoming this process's controlling terminal. O_NONBLOCK keeps
    // open from waiting for carrier.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = systemText(errno);
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        *error = "not a serial device";
        return false;
    }
    // One program at a time on the modem.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        *error = systemText(errno);
        ::close(fd);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        *error = systemText(errno);
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem-control lines for reading and writing. CREAD switches the receiver
    // on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A read returns at once with whatever is there; waiting is done by poll in waitFor.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        *error = systemText(errno);
        ::close(fd);
        return false;
    }
    // The descriptor is kept only once every step succeeded. Each failure above closes it, so m_fd
    // stays -1.
    m_fd = fd;
    return true;
}

void ModemLine::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool ModemLine::write(const std::string& bytes, std::string* error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A partial write continues from where it stopped.
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // When the output queue is full, wait up to one second for room, then try again.
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        *error = systemText(errno);
        return false;
    }
    // Out on the line before any answer is awaited.
    ::tcdrain(m_fd);
    return true;
}

int ModemLine::waitFor(const std::vector<std::string>& texts, int timeoutMs, std::string* received)
{
    const long long deadline = nowMs() + timeoutMs;
    while (true) {
        // The texts are checked before any read, so text left from an earlier call matches at
        // once. The index follows list order, not stream order: with {"OK", "ERROR"} and both
        // received, the result is 0.
        for (size_t i = 0; i < texts.size(); ++i)
            if (received->find(texts[i]) != std::string::npos) return int(i);
        const long long left = deadline - nowMs();
        if (left <= 0) return -1;
        pollfd p{m_fd, POLLIN, 0};
        // poll gets only the time left, so the total wait stays within timeoutMs.
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno != EINTR) return -1;
        // An interrupted or timed-out poll loops back. The deadline check then returns -1 once the
        // time is used up.
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // Bytes are appended and never cleared here, so the caller decides when received starts
        // over.
        if (n > 0) received->append(buffer, size_t(n));
        else if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        else return -1;  // end of file or EIO: the far end is gone
    }
}

void ModemLine::dropDtr()
{
    // TIOCMBIC clears only the bits given, leaving the other modem lines as they are.
    int bits = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIC, &bits);
}
