#pragma once
// A serial port shared over the network by a server that speaks the Telnet
// COM-PORT option (RFC 2217), addressed as rfc2217://host:port. Line settings,
// RTS/DTR and purges travel as option commands; data is 8-bit clean (Telnet
// binary mode, IAC doubled both ways). Waits for the server are bounded.
#include "SerialLine.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <memory>

class QTcpSocket;

class Rfc2217Line : public SerialLine {
public:
    explicit Rfc2217Line(const QUrl& url);
    ~Rfc2217Line() override;

    bool open(QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool configure(int baud, QString* error) override;
    int bytesWaiting() override;
    QByteArray read(int count) override;
    qint64 write(const QByteArray& bytes, QString* error) override;
    void purge() override;
    bool setModemLine(ModemLine line, bool on, QString* error, bool* notSupported) override;
    QString name() const override { return m_url.toString(); }
    int handle() const override;

    // Data bytes with every IAC doubled.
    static QByteArray escaped(const QByteArray& data);

private:
    // Reads what the server sent, without waiting longer than waitMs.
    bool pump(int waitMs);
    void parse(quint8 byte);
    void negotiate(quint8 verb, quint8 option);
    void subnegotiation(const QByteArray& sb);
    void sendCommand(quint8 command, const QByteArray& value);
    // Waits for the server's answer to a command (its code + 100).
    bool waitForAnswer(quint8 command, int ms);
    bool sendRaw(const QByteArray& bytes);

    QUrl m_url;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_in;       // data bytes received
    QByteArray m_sb;       // a subnegotiation being received
    enum class Parse { Data, Iac, Verb, Sb, SbIac } m_parse = Parse::Data;
    quint8 m_verb = 0;
    QSet<quint8> m_sentWill, m_sentDo, m_answers;
    bool m_comPortAgreed = false;
    bool m_comPortRefused = false;
    bool m_purging = false;
};
