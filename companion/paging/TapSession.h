#pragma once
// One page: the modem dialogue (initialisation, dialling, hang-up) and the
// Telocator Alphanumeric Protocol with the paging terminal (log-on, one
// block with its checksum, acknowledgement, log-off). Each step waits at
// most the step time; everything sent and received goes to the transcript.
#include "ModemLine.h"

#include <functional>
#include <string>

class TapSession {
public:
    struct Settings {
        std::string device;       // the serial device of the modem
        int baud = 300;
        std::string initString;   // "ATZ" when empty
        std::string dialString;   // "ATDT" when empty
        std::string serviceNumber;
        std::string pagerId;
        std::string message;
        int stepTimeoutMs = 60000;
    };

    // The transcript receives one line at a time, printable.
    explicit TapSession(std::function<void(const std::string&)> transcript) : m_log(std::move(transcript)) {}

    // True when the terminal accepted the page; otherwise *error says why.
    bool send(const Settings& s, std::string* error);

    // STX id CR message CR ETX, then the three checksum characters and CR.
    static std::string block(const std::string& pagerId, const std::string& message);
    // The sum of the bytes from STX to ETX, low 12 bits, as three characters
    // from '0' (each 4 bits added to 0x30).
    static std::string checksum(const std::string& stxToEtx);
    // Control characters and bytes outside 7-bit ASCII shown as <NN>.
    static std::string printable(const std::string& bytes);

    static constexpr int LogonTries = 3;
    static constexpr int BlockTries = 3;

private:
    bool step(const std::string& out, const std::vector<std::string>& answers, int* which, std::string* error,
              const char* waitingFor);
    bool dial(std::string* error);
    bool logOn(std::string* error);
    bool deliver(std::string* error);
    void logOffAndHangUp();

    std::function<void(const std::string&)> m_log;
    ModemLine m_line;
    Settings m_s;
    std::string m_lastReceived;  // what the last step received
};
