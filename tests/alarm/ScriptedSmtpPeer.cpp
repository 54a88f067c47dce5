/*
 * Implements a scripted SMTP peer. The constructor listens on loopback and, for each new
 * connection, keeps the socket in m_conn, sends the greeting, and splits incoming data at CR LF.
 * Each line goes to onLine, which records it, tracks whether a DATA section is open, and picks the
 * scripted reply for its verb. Only the most recent connection receives replies.
 */
#include "ScriptedSmtpPeer.h"

#include <QCoreApplication>

quint16 ScriptedSmtpPeer::freeLowPort()
{
    // Seeded from the process id, so test processes running side by side start at different ports.
    // It is static, so later calls keep moving forward.
    static int next = 20000 + int(QCoreApplication::applicationPid() % 10000);
    for (int tries = 0; tries < 2000; ++tries) {
        // Steps by 7 and wraps to 20000 + next % 7; for example, 32765 becomes 20005. The probe
        // closes when it goes out of scope, so the port was only free at the moment of the check.
        // After 2000 failed tries the result is 0.
        next = next + 7 < 32768 ? next + 7 : 20000 + next % 7;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(next))) return quint16(next);
    }
    return 0;
}

ScriptedSmtpPeer::ScriptedSmtpPeer()
{
    m_server.listen(QHostAddress::LocalHost, freeLowPort());
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        m_conn = m_server.nextPendingConnection();
        if (!greeting.isEmpty()) m_conn->write(greeting);
        connect(m_conn, &QTcpSocket::disconnected, this, [this] { closedByClient = true; });
        connect(m_conn, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_conn->readAll();
            int nl;
            while ((nl = int(m_buffer.indexOf("\r\n"))) >= 0) {
                const QByteArray line = m_buffer.left(nl);
                m_buffer.remove(0, nl + 2);
                onLine(line);
            }
        });
    });
}

void ScriptedSmtpPeer::onLine(const QByteArray& line)
{
    received << line;
    QByteArray verb;
    if (m_inData) {
        if (line != ".") {
            dataLines << line;
            return;
        }
        m_inData = false;
        verb = ".";
    } else {
        // The verb is the first word, cut at any colon and upper-cased: "mail FROM:<a>" gives
        // "MAIL".
        verb = line.split(' ').first().split(':').first().toUpper();
    }
    // The terminating "." gets the verb ".", so its reply can be scripted on its own.
    if (verb == "DATA") m_inData = true;
    const QByteArray reply = replies.value(verb, verb == "DATA" ? "354 go ahead\r\n" : "250 OK\r\n");
    if (!reply.isEmpty() && m_conn) m_conn->write(reply);
}
