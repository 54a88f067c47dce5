/*
 * Starts ser2net with a one-connection configuration passed on the command line, listening on a
 * loopback port. A throwaway QTcpServer picks that port and frees it again. The constructor then
 * tries to connect every 50 ms for up to ten seconds. Only a successful connection sets m_port, so
 * started() stays false when ser2net fails to start, exits or never listens. The destructor asks
 * it to stop and kills it after three seconds.
 */
#include "Ser2net.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

Ser2net::Ser2net(const QString& device)
{
    int port = 0;
    {
        QTcpServer probe;  // a free port for the server
        if (!probe.listen(QHostAddress::LocalHost)) return;
        port = probe.serverPort();
    }
    // '#' starts a new line of the configuration.
    const QString config = QStringLiteral("connection: &token#  accepter: telnet(rfc2217),tcp,127.0.0.1,%1#"
                                          "  connector: serialdev,%2,9600n81,local")
                               .arg(port)
                               .arg(device);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-Y"), config});
    if (!m_process.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200)) {
            // The probe is dropped at once so that it does not hold the single connection the real
            // client needs.
            s.abort();
            m_port = port;
            // Let the server notice the probe has gone before the real client comes.
            QThread::msleep(100);
            return;
        }
        QThread::msleep(50);
    }
}

Ser2net::~Ser2net()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) m_process.kill();
}
