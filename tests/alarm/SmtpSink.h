#pragma once
// Debian's aiosmtpd as a real SMTP server on a free loopback port
// (smtp_sink.py), writing each message it accepts into a folder.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();
    // False with the server's output when it did not come up.
    bool start(QString* error);
    quint16 port() const { return m_port; }

    struct Message {
        QByteArray data;         // as received, after the server removed dot-stuffing
        QStringList envelope;    // MAIL FROM, then each RCPT TO
    };
    // The n-th message (from 1), waiting for it up to waitMs.
    bool message(int n, Message* out, int waitMs = 5000) const;

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};
