#pragma once
// The client base of the mail component: resolves the server and the port,
// connects, sends lines and receives text over one TCP connection per mail.
// Every step waits on its own for at most TimeOut seconds (through the
// project's clock) while the event loop keeps running, so the window stays
// responsive; Cancel ends any wait. Failures are the EMailError family.
#include "EMailError.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpSocket;

class TMailBase : public QObject {
    Q_OBJECT
public:
    explicit TMailBase(QObject* parent = nullptr);
    ~TMailBase() override;

    QString Server;            // host name or dotted IPv4 address
    int TimeOut = 60;          // seconds, for each step separately
    QString ServiceName;       // looked up in the system's services database
    quint16 DefaultPort = 25;  // where the services database has no entry

    // Ends the wait in progress (and every later one of this mail) with ECanceledError.
    virtual void Cancel();
    bool Canceled() const { return m_canceled; }

    // The lines sent and received, for a log.
    const QStringList& Transcript() const { return m_transcript; }
    // The address and port of the last connection.
    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }

    // The port of a TCP service in the system's services database, 0 when absent.
    static quint16 LookupService(const QString& name);

protected:
    // Resets the flags, resolves server and port, connects.
    void Connect();
    // Closes the connection (in every case at the end of a mail).
    void Disconnect();
    // Sends line + CR LF and waits until it is out.
    void SendLine(const QByteArray& line, bool record = true);
    // Waits for data and returns what has arrived (at least one byte).
    QByteArray Receive();
    void Record(const QString& line) { m_transcript << line; }

private:
    // Runs the event loop until done() holds; ETimedOutError after TimeOut
    // seconds, ECanceledError on Cancel, ESocketError when the socket failed.
    void waitFor(const std::function<bool()>& done);
    void resolveServer();
    [[noreturn]] void raiseSocketError();

    std::unique_ptr<QTcpSocket> m_socket;
    QHostAddress m_address;
    quint16 m_port = 0;
    QStringList m_transcript;
    int m_lookupId = -1;
    bool m_canceled = false;
    bool m_socketError = false;
};
