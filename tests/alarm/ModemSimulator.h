#pragma once
// A modem with a paging terminal behind it, on the master side of a
// pseudo-terminal pair, in a thread of its own: answers AT commands with OK,
// a dial with the chosen result, then plays the terminal's side of the
// Telocator Alphanumeric Protocol (ID= prompt, log-on, blocks checked by
// their checksum and answered ACK or NAK, log-off), and "+++" / ATH0.
//
// A pty is not a UART: it does not pace bytes by the baud rate and forces 8
// data bits; only the speed the library set can be read back.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ModemSimulator {
public:
    ModemSimulator();
    ~ModemSimulator();

    std::string slavePath() const { return m_slavePath; }

    // Set before the library dials.
    std::string dialResult = "CONNECT 1200";  // empty: the modem stays silent after ATD
    bool silent = false;                      // answers nothing at all
    int nakBlocks = 0;                        // this many good blocks are answered NAK first
    // Paces both directions like a line of this many characters a second
    // (300 baud: 30); 0: as fast as the pty goes.
    int charsPerSecond = 0;

    struct Record {
        std::vector<std::string> commands;  // AT command lines, without CR
        std::vector<std::string> pagerIds, messages;  // of blocks with a good checksum
        int blocks = 0, badChecksums = 0;
        bool loggedOn = false, loggedOff = false, hungUp = false;
        unsigned outputSpeed = 0;  // as the library set it
        // The TAP exchange: from the end of CONNECT to the end of the log-off answer.
        long long exchangeStartMs = 0, exchangeEndMs = 0;
        int exchangeBytes = 0;  // both directions
    };
    Record record();

private:
    void run();
    void reply(const std::string& s);
    void pace(size_t bytes);
    static long long nowMs();
    void onData();

    int m_master = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    Record m_rec;
    std::string m_buffer;
    bool m_online = false;
};
