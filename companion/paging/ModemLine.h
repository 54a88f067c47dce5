#pragma once
// The serial line to the modem, on termios: opened exclusively, raw 8N1 at
// the chosen speed without flow control, with reads that wait at most a
// given time for a text. Only terminals are opened, so a device path from
// the registry can never make the library write into an ordinary file.
#include <string>
#include <vector>

class ModemLine {
public:
    ModemLine() = default;
    ~ModemLine();
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    // False with the reason in *error.
    bool open(const std::string& device, int baud, std::string* error);
    void close();

    bool write(const std::string& bytes, std::string* error);
    // Reads until one of the texts has arrived (returns its index), or until
    // timeoutMs passes (-1). *received gets what was read meanwhile.
    int waitFor(const std::vector<std::string>& texts, int timeoutMs, std::string* received);
    // Drops the line's DTR, as a hang-up (ignored where the device has no modem lines).
    void dropDtr();

    static bool isSupportedBaud(int baud);

private:
    int m_fd = -1;
};
