/*
 * Drives one page over the modem line: send opens the line and runs dial, logOn and deliver in
 * that order, stopping at the first failure, then hangs up if a call was made and closes the line.
 * Nearly every exchange goes through step, which writes a command, waits up to the step time for
 * one of a list of answers, logs both directions in printable form and keeps what it received for
 * dial to inspect. send copies the settings into m_s, so the shorter hang-up timeout changes only
 * that copy.
 */
#include "TapSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, NAK = 0x15, RS = 0x1E, ESC = 0x1B;
const std::string CR = "\r";
// The terminal's "send the next block" after a successful log-on.
const std::string GoAhead = std::string(1, ESC) + "[p";
const std::string Disconnect = std::string(1, ESC) + std::string(1, EOT);
// The guard time around "+++" that puts the modem back in command mode.
constexpr int EscapeGuardMs = 1100;
// How long the log-on waits for "ID=" before sending another CR.
constexpr int IdPromptRetryMs = 2000;
// The longest wait for the log-off and hang-up answers.
constexpr int HangUpWaitMs = 5000;
// The longest wait for the end of the modem's CONNECT line.
constexpr int ConnectLineMs = 1000;
}  // namespace

// For example, ACK followed by "OK" and CR appears as "<06>OK<0D>"; the eight-byte buffer holds
// "<FF>" with its zero.
std::string TapSession::printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            out += b;
        }
    }
    return out;
}

// For example, the bytes STX '1' CR 'A' CR ETX sum to 145 (0x091), which gives "091"; a nibble
// from 10 to 15 gives one of the characters after '9'.
std::string TapSession::checksum(const std::string& stxToEtx)
{
    unsigned sum = 0;
    for (unsigned char c : stxToEtx) sum += c;
    sum &= 0xFFF;
    return {char(0x30 + ((sum >> 8) & 0xF)), char(0x30 + ((sum >> 4) & 0xF)), char(0x30 + (sum & 0xF))};
}

std::string TapSession::block(const std::string& pagerId, const std::string& message)
{
    const std::string body = std::string(1, STX) + pagerId + CR + message + CR + std::string(1, ETX);
    return body + checksum(body) + CR;
}

bool TapSession::step(const std::string& out, const std::vector<std::string>& answers, int* which, std::string* error,
                      const char* waitingFor)
{
    // An empty command only waits; on a write failure the line's own reason is kept behind a
    // prefix.
    if (!out.empty()) {
        m_log("> " + printable(out));
        if (!m_line.write(out, error)) {
            *error = "Cannot write to the modem: " + *error;
            return false;
        }
    }
    std::string got;
    *which = m_line.waitFor(answers, m_s.stepTimeoutMs, &got);
    if (!got.empty()) m_log("< " + printable(got));
    m_lastReceived = got;
    // A timeout leaves *which negative, and the error names what was awaited.
    if (*which < 0) {
        *error = std::string("Timed out waiting for ") + waitingFor;
        return false;
    }
    return true;
}

bool TapSession::dial(std::string* error)
{
    int which = -1;
    const std::string init = m_s.initString.empty() ? "ATZ" : m_s.initString;
    if (!step(init + CR, {"OK", "ERROR"}, &which, error, "the modem's OK")) return false;
    // Index 1 is ERROR: the modem answered, but it refused the string.
    if (which == 1) {
        *error = "The modem refused the initialization string " + init;
        return false;
    }
    const std::string dial = (m_s.dialString.empty() ? "ATDT" : m_s.dialString) + m_s.serviceNumber;
    const std::vector<std::string> answers{"CONNECT", "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE", "ERROR"};
    if (!step(dial + CR, answers, &which, error, "the pager service to answer")) return false;
    // Indexed by the answer, so each entry lines up with the answer list above; entry 0 goes
    // unused because CONNECT returns success first.
    static const char* const reasons[] = {"", "No carrier", "The pager service is busy", "No answer",
                                          "No dial tone", "The modem refused the dial command"};
    if (which == 0) {
        // The rest of the CONNECT line ("CONNECT 1200"), so it is not taken for the terminal's text.
        if (m_lastReceived.find('\n', m_lastReceived.find("CONNECT")) == std::string::npos) {
            std::string rest;
            m_line.waitFor({"\n"}, ConnectLineMs, &rest);
        }
        return true;
    }
    *error = std::string(reasons[which]) + " (" + dial + ")";
    return false;
}

bool TapSession::logOn(std::string* error)
{
    // The terminal asks for the ID once it has seen a CR.
    int which = -1;
    // One CR per two-second wait, filling the step time: 60000 ms gives 30 tries, and anything
    // under 2000 ms still gives one.
    const int tries = std::max(1, m_s.stepTimeoutMs / IdPromptRetryMs);
    bool prompted = false;
    for (int i = 0; i < tries && !prompted; ++i) {
        m_log("> " + printable(CR));
        if (!m_line.write(CR, error)) return false;
        std::string got;
        prompted = m_line.waitFor({"ID="}, IdPromptRetryMs, &got) == 0;
        if (!got.empty()) m_log("< " + printable(got));
    }
    if (!prompted) {
        *error = "Timed out waiting for the paging terminal's ID= prompt";
        return false;
    }
    // A NAK repeats the log-on request up to LogonTries times; the go-ahead ends the loop with
    // success, and a disconnect ends it at once.
    for (int i = 0; i < LogonTries; ++i) {
        const std::vector<std::string> answers{GoAhead, std::string(1, NAK), Disconnect};
        if (!step(std::string(1, ESC) + "PG1" + CR, answers, &which, error, "the log-on to be accepted")) return false;
        if (which == 0) return true;
        if (which == 2) {
            *error = "The paging terminal refused the log-on and disconnected";
            return false;
        }
    }
    *error = "The paging terminal refused the log-on " + std::to_string(LogonTries) + " times";
    return false;
}

bool TapSession::deliver(std::string* error)
{
    const std::string b = block(m_s.pagerId, m_s.message);
    // The same block is sent again after each NAK; ACK accepts it, RS rejects it for good, and ESC
    // EOT means the terminal hung up.
    for (int i = 0; i < BlockTries; ++i) {
        int which = -1;
        const std::vector<std::string> answers{std::string(1, ACK), std::string(1, NAK), std::string(1, RS), Disconnect};
        if (!step(b, answers, &which, error, "the page to be acknowledged")) return false;
        if (which == 0) return true;
        if (which == 2) {
            *error = "The paging terminal rejected the page for pager " + m_s.pagerId;
            return false;
        }
        if (which == 3) {
            *error = "The paging terminal disconnected during the page";
            return false;
        }
    }
    *error = "The paging terminal answered NAK " + std::to_string(BlockTries) + " times";
    return false;
}

void TapSession::logOffAndHangUp()
{
    // The page is through: a silent terminal or modem here only costs a short wait.
    m_s.stepTimeoutMs = std::min(m_s.stepTimeoutMs, HangUpWaitMs);
    // From here on the answers do not matter: each step's error goes into a string that is thrown
    // away.
    std::string ignored;
    int which = -1;
    step(std::string(1, EOT) + CR, {Disconnect}, &which, &ignored, "the log-off");
    // The modem takes +++ as an escape only with silence around it, hence the pause before and
    // after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(EscapeGuardMs));
    // Its own OK, so the one of ATH0 is not taken from the escape.
    step("+++", {"OK"}, &which, &ignored, "command mode");
    std::this_thread::sleep_for(std::chrono::milliseconds(EscapeGuardMs));
    step("ATH0" + CR, {"OK"}, &which, &ignored, "the hang-up");
    // DTR is dropped after ATH0 too, so the call ends even when the modem did not return to
    // command mode.
    m_line.dropDtr();
}

bool TapSession::send(const Settings& s, std::string* error)
{
    m_s = s;
    if (!m_line.open(s.device, s.baud, error)) {
        *error = "Cannot open the modem on " + s.device + ": " + *error;
        return false;
    }
    m_log("opened " + s.device + " at " + std::to_string(s.baud) + " baud");
    // connected becomes true only once dial has succeeded, so the hang-up runs only when a call
    // was set up, and then also when the log-on or the delivery failed.
    bool connected = false;
    bool ok = dial(error);
    connected = ok;
    ok = ok && logOn(error) && deliver(error);
    if (connected) logOffAndHangUp();
    m_line.close();
    m_log(ok ? "page accepted" : "failed: " + *error);
    return ok;
}
