#include "ScriptedSmtpPeer.h"

ScriptedSmtpPeer::ScriptedSmtpPeer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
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
        verb = line.split(' ').first().split(':').first().toUpper();
    }
    if (verb == "DATA") m_inData = true;
    const QByteArray reply = replies.value(verb, verb == "DATA" ? "354 go ahead\r\n" : "250 OK\r\n");
    if (!reply.isEmpty() && m_conn) m_conn->write(reply);
}
