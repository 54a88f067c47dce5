/*
 * Implements the exported PowerPage entry: it checks the caller's texts, turns them into
 * TapSession settings, runs one session and returns 0 or 1. A single Transcript lives for the
 * whole call, so the caller's title, status and hint, every refusal and every line the session
 * logs all go into one file. Each refusal, and each exception from the try block, ends in fail,
 * which logs the reason and copies it into the caller's error buffer.
 */
#include "PowerPage.h"

#include "InstanceDir.h"
#include "ComPortMap.h"
#include "Registry.h"
#include "TapSession.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {
constexpr int DefaultStepSeconds = 60;
constexpr int MaxMessageChars = 230;  // one TAP block

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The transcript file, by name only, in the instance directory; a name with
// a path or a link in its place is not followed.
class Transcript {
public:
    // A name that is empty, contains a slash, or is "." or ".." leaves the descriptor at -1, so
    // every later line is dropped; "../x" is refused by its slash.
    explicit Transcript(const std::string& name)
    {
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return;
        const QByteArray path = InstanceDir::file(QString::fromStdString(name)).toLocal8Bit();
        // O_NOFOLLOW makes the open fail on a symbolic link, O_APPEND keeps what earlier calls
        // wrote, and a new file is readable by its owner only.
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    ~Transcript()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    void line(const std::string& l)
    {
        if (m_fd < 0) return;
        const std::string out = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString() + " " + l + "\n";
        [[maybe_unused]] ssize_t n = ::write(m_fd, out.data(), out.size());
    }

private:
    int m_fd = -1;
};

bool oneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// What a modem accepts after ATD: digits, dial modifiers and separators.
bool dialable(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789*#,;-() WPTwpt!@") == std::string::npos;
}

// Always returns 1, so each check can end the entry with return fail(...); a 300-character reason
// keeps its first 254 characters plus the terminating zero.
int fail(char* error, const std::string& why, Transcript& log)
{
    log.line("failed: " + why);
    if (error) {
        std::strncpy(error, why.c_str(), POWERPAGE_ERROR_SIZE - 1);
        error[POWERPAGE_ERROR_SIZE - 1] = 0;
    }
    return 1;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int PowerPage(
    const char* commPort, const char* baud, const char* initString, const char* dialString, const char* serviceNumber,
    const char* pagerId, const char* stepSeconds, const char* message, const char* logFile, char* error,
    const char* title, const char* status, const char* hint, const char* flag)
{
    Transcript log(text(logFile));
    log.line(text(title) + ": " + text(status) + " (" + text(hint) + ")");
    (void)flag;
    try {
        TapSession::Settings s;
        const QString port = QString::fromStdString(text(commPort));
        // A name the map does not know gives 0, which ends the call before any device is looked
        // up.
        const int portNumber = ComPortMap::portNumber(port);
        if (portNumber == 0) return fail(error, "Unknown comm port \"" + text(commPort) + "\"", log);
        s.device = ComPortMap::device(Registry(), portNumber).toStdString();
        // atoi turns a non-numeric text into 0, which the same check then refuses.
        s.baud = std::atoi(text(baud).c_str());
        if (!ModemLine::isSupportedBaud(s.baud)) return fail(error, "Unsupported baud rate \"" + text(baud) + "\"", log);
        s.initString = text(initString);
        s.dialString = text(dialString);
        // The modem strings are one command line each, for the modem only.
        if (!oneLine(s.initString) || !oneLine(s.dialString))
            return fail(error, "A modem string may not contain a line break", log);
        s.serviceNumber = text(serviceNumber);
        if (!dialable(s.serviceNumber))
            return fail(error, "The pager service number \"" + TapSession::printable(s.serviceNumber) +
                                   "\" is not a telephone number", log);
        s.pagerId = text(pagerId);
        if (s.pagerId.empty() || s.pagerId.find_first_not_of("0123456789") != std::string::npos)
            return fail(error, "The pager number \"" + TapSession::printable(s.pagerId) + "\" must be digits only", log);
        // Cut to 230 characters, with every control or non-ASCII byte made a space, so a CR in the
        // message cannot split the block: "a\rb" is sent as "a b".
        s.message = text(message).substr(0, MaxMessageChars);
        for (char& c : s.message)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = ' ';
        const int seconds = std::atoi(text(stepSeconds).c_str());
        // A missing, zero, negative or non-numeric value falls back to 60 seconds; "90" gives
        // 90000 ms.
        s.stepTimeoutMs = (seconds > 0 ? seconds : DefaultStepSeconds) * 1000;

        TapSession session([&](const std::string& l) { log.line(l); });
        std::string why;
        if (!session.send(s, &why)) return fail(error, why, log);
        return 0;
    } catch (const std::exception& e) {
        return fail(error, e.what(), log);
    }
}
