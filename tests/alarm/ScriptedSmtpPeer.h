#pragma once
// A small SMTP peer on loopback, in the test's own event loop, for the
// faults a real server does not make: a chosen greeting, chosen replies per
// command (multi-line, too short), silence. It records every line received.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class ScriptedSmtpPeer : public QObject {
    Q_OBJECT
public:
    ScriptedSmtpPeer();
    quint16 port() const { return m_server.serverPort(); }
    // A free loopback TCP port below 32768, the most the settings window's
    // port field holds.
    static quint16 freeLowPort();

    // Sent on connection; empty: nothing (a stalled server).
    QByteArray greeting = "220 peer ready\r\n";
    // Reply per command verb (upper case, e.g. "HELO", "DATA", "."); an empty
    // reply means none at all. Unlisted verbs get "250 OK".
    QMap<QByteArray, QByteArray> replies;

    QList<QByteArray> received;  // every line, without CR LF
    QList<QByteArray> dataLines; // the lines between DATA and the final "."
    bool closedByClient = false;

private:
    void onLine(const QByteArray& line);
    QTcpServer m_server;
    QPointer<QTcpSocket> m_conn;
    QByteArray m_buffer;
    bool m_inData = false;
};
