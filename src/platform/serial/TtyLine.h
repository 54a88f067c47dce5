#pragma once
// A serial device on termios: a UART, a USB adapter or a pseudo-terminal.
// Opening takes it for this process alone (TIOCEXCL against a second open,
// an flock against another program that also asks for exclusive use).
#include "SerialLine.h"

class TtyLine : public SerialLine {
public:
    explicit TtyLine(const QString& path) : m_path(path) {}
    ~TtyLine() override { close(); }

    bool open(QString* error) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool configure(int baud, QString* error) override;
    int bytesWaiting() override;
    QByteArray read(int count) override;
    qint64 write(const QByteArray& bytes, QString* error) override;
    void purge() override;
    bool setModemLine(ModemLine line, bool on, QString* error, bool* notSupported) override;
    QString name() const override { return m_path; }
    int handle() const override { return m_fd; }

    // The termios speed constant for a rate in bits per second; 0 when there is none.
    static unsigned speedConstant(int baud);

private:
    QString m_path;
    int m_fd = -1;
};
