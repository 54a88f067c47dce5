#pragma once
// The serial-over-network server Debian ships (ser2net), started on loopback
// with RFC 2217 enabled and bridging one TCP port to a serial device.
#include <QProcess>
#include <QString>

class Ser2net {
public:
    explicit Ser2net(const QString& device);
    ~Ser2net();

    bool started() const { return m_port > 0; }
    // rfc2217://127.0.0.1:<port>
    QString url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_port); }

private:
    QProcess m_process;
    int m_port = 0;
};
