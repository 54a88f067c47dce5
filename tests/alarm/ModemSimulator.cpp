/*
 * Simulates a modem with a paging terminal behind it, on the master side of a pseudo-terminal. The
 * constructor opens the pty, makes it raw and starts a thread. That thread's run loop polls, reads
 * into m_buffer and calls onData. While offline, onData parses CR-terminated AT commands; once
 * online, it parses TAP blocks and log-on and log-off lines, answering through reply. m_lock
 * guards the Record, which the test thread reads through record(). The destructor stops and joins
 * the thread before closing the descriptor. The public knobs must be set before the peer dials.
 */
#include "ModemSimulator.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, NAK = 0x15, ESC = 0x1B;

// The TAP checksum, written here apart from the library's.
std::string tapChecksum(const std::string& s)
{
    // Adds every byte from STX through ETX. Each of the low three nibbles, high first, becomes '0'
    // plus its value, so values above 9 come out as ':' to '?'. For example, 379 = 0x17B gives
    // "17;". Bits above the low 12 are dropped.
    unsigned sum = 0;
    for (unsigned char c : s) sum += c;
    std::string out;
    for (int shift = 8; shift >= 0; shift -= 4) out += char('0' + ((sum >> shift) & 0xF));
    return out;
}
}  // namespace

ModemSimulator::ModemSimulator()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure no thread is started and the slave path stays empty, which is what the test
    // checks for.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    m_slavePath = ::ptsname(m_master);
    // Raw on our side too, so CR and control bytes pass unchanged.
    termios t{};
    ::tcgetattr(m_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_master, TCSANOW, &t);
    // Started last, so the thread only ever sees a configured descriptor.
    m_thread = std::thread([this] { run(); });
}

ModemSimulator::~ModemSimulator()
{
    // The loop checks m_stop after each poll, which times out at 20 ms. Any pacing sleep in
    // progress adds to the wait before the join returns.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) ::close(m_master);
}

ModemSimulator::Record ModemSimulator::record()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_rec;
}

void ModemSimulator::pace(size_t bytes)
{
    // For example, 30 characters a second and 10 bytes give 10 * 1000000 / 30 = 333333 µs.
    if (charsPerSecond > 0) std::this_thread::sleep_for(std::chrono::microseconds(bytes * 1000000 / size_t(charsPerSecond)));
}

void ModemSimulator::reply(const std::string& s)
{
    // When silent, even the OK to ATZ is suppressed, so the peer times out.
    if (silent) return;
    for (char c : s) {
        [[maybe_unused]] ssize_t n = ::write(m_master, &c, 1);
        pace(1);
    }
    // Counted only between CONNECT and log-off. Every caller runs under m_lock, inside onData.
    if (m_online && !m_rec.loggedOff) m_rec.exchangeBytes += int(s.size());
}

long long ModemSimulator::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ModemSimulator::run()
{
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char b[256];
        const ssize_t n = ::read(m_master, b, sizeof b);
        if (n <= 0) continue;  // EIO while no one has the slave open
        // Incoming bytes are paced too, so both directions move at the simulated line speed.
        pace(size_t(n));
        {
            std::lock_guard<std::mutex> l(m_lock);
            // Counted before parsing, so the log-off line still counts: loggedOff is set only
            // afterwards, in onData, and its goodbye reply is sent before that as well.
            if (m_online && !m_rec.loggedOff) m_rec.exchangeBytes += int(n);
        }
        m_buffer.append(b, size_t(n));
        onData();
    }
}

void ModemSimulator::onData()
{
    std::lock_guard<std::mutex> l(m_lock);
    while (!m_buffer.empty()) {
        // "+++" is only recognised at the very start of the buffer while online, and it returns
        // the modem to command mode.
        if (m_online && m_buffer.compare(0, 3, "+++") == 0) {
            m_buffer.erase(0, 3);
            m_online = false;
            reply("\r\nOK\r\n");
            continue;
        }
        if (m_online && m_buffer[0] == STX) {
            const size_t etx = m_buffer.find(ETX);
            // A complete block is STX through ETX, then three checksum characters and a CR, which
            // makes etx + 5 bytes. A partial block stays in m_buffer until the next read. The
            // trailing CR is erased without being checked.
            if (etx == std::string::npos || m_buffer.size() < etx + 5) return;  // the rest is coming
            const std::string body = m_buffer.substr(0, etx + 1), sum = m_buffer.substr(etx + 1, 3);
            m_buffer.erase(0, etx + 5);
            ++m_rec.blocks;
            if (sum != tapChecksum(body)) {
                ++m_rec.badChecksums;
                reply(std::string("\r") + NAK + "\r");
                continue;
            }
            // Only blocks that pass the checksum use up nakBlocks. They are counted in blocks but
            // their pager ids and messages are not recorded.
            if (nakBlocks > 0) {
                --nakBlocks;
                reply(std::string("\r") + NAK + "\r");
                continue;
            }
            // The body is STX, pager id, CR, message, CR, ETX.
            const size_t cr1 = body.find('\r'), cr2 = body.find('\r', cr1 + 1);
            m_rec.pagerIds.push_back(body.substr(1, cr1 - 1));
            m_rec.messages.push_back(body.substr(cr1 + 1, cr2 - cr1 - 1));
            reply(std::string("211 Page(s) Sent\r") + ACK + "\r");
            continue;
        }
        const size_t cr = m_buffer.find('\r');
        if (cr == std::string::npos) return;
        const std::string line = m_buffer.substr(0, cr);
        m_buffer.erase(0, cr + 1);
        if (!m_online) {
            if (line.empty()) continue;
            m_rec.commands.push_back(line);
            // The speed is read at dial time, when the peer has already set up its side of the
            // line.
            if (line.compare(0, 3, "ATD") == 0) {
                termios t{};
                ::tcgetattr(m_master, &t);
                m_rec.outputSpeed = unsigned(::cfgetospeed(&t));
                // With an empty dialResult there is no answer and the modem stays offline, so the
                // peer's wait for an answer runs out.
                if (dialResult.empty()) continue;
                reply("\r\n" + dialResult + "\r\n");
                // Only a result starting with "CONNECT" goes online; "BUSY" or "NO CARRIER" leave
                // the modem in command mode. The start time is taken after the paced reply has
                // been written.
                m_online = dialResult.compare(0, 7, "CONNECT") == 0;
                m_rec.exchangeStartMs = nowMs();
                continue;
            }
            if (line == "ATH0") m_rec.hungUp = true;
            reply("\r\nOK\r\n");
            continue;
        }
        if (line.empty()) {
            // A bare CR before log-on gets the ID= prompt. After log-on it is ignored.
            if (!m_rec.loggedOn) reply("ID=");
        } else if (line[0] == ESC && line.compare(1, 3, "PG1") == 0) {
            m_rec.loggedOn = true;
            reply(std::string("110 1.8\r") + ACK + "\r" + ESC + "[p\r");
        } else if (line.size() == 1 && line[0] == EOT) {
            reply(std::string("115 Goodbye\r") + ESC + EOT + "\r");
            m_rec.loggedOff = true;
            m_rec.exchangeEndMs = nowMs();
        }
    }
}
