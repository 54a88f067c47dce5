/*
 * Drives one TCP connection to a mail server for a subclass. Connect resolves the server to an
 * IPv4 address, finds the port in the services database and opens the socket; SendLine and Receive
 * then move the data. Every blocking step goes through waitFor, which runs short nested event
 * loops and checks the cancel flag, the step's condition, the socket error flag and its own
 * deadline, in that order. Disconnect has to end each mail, because Connect leaves the socket
 * open.
 */
#include "TMailBase.h"

#include "Clock.h"
#include "SocketErrorText.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <netdb.h>

namespace {
// How often a wait looks at the clock when nothing happens on the socket.
constexpr int IdleCheckMs = 100;
}  // namespace

TMailBase::TMailBase(QObject* parent) : QObject(parent) {}

TMailBase::~TMailBase()
{
    if (m_lookupId >= 0) QHostInfo::abortHostLookup(m_lookupId);
}

void TMailBase::Cancel()
{
    m_canceled = true;
    // The running wait sees the flag at its next check, within IdleCheckMs; a pending lookup is
    // stopped at once.
    if (m_lookupId >= 0) QHostInfo::abortHostLookup(m_lookupId);
}

quint16 TMailBase::LookupService(const QString& name)
{
    const QByteArray n = name.toLatin1();
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    // A failed call or a missing entry both give 0, which Connect takes as "use DefaultPort".
    if (::getservbyname_r(n.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found) return 0;
    // s_port is stored in network byte order.
    return ntohs(quint16(found->s_port));
}

void TMailBase::waitFor(const std::function<bool()>& done)
{
    Clock& clock = Clock::instance();
    // The deadline is per call: with TimeOut 60, each wait may last 60000 ms, however long the
    // earlier steps took.
    const qint64 deadline = clock.nowMs() + qint64(TimeOut) * 1000;
    while (true) {
        if (m_canceled) throw ECanceledError();
        // A condition already met wins over a socket error, so data that arrived before a failure
        // is still used.
        if (done()) return;
        if (m_socketError) raiseSocketError();
        if (clock.nowMs() >= deadline) throw ETimedOutError();
        // Sleep until the socket reports something or the next look at the clock.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (m_socket) {
            QTcpSocket* s = m_socket.get();
            connect(s, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
            connect(s, &QTcpSocket::connected, &loop, &QEventLoop::quit);
            connect(s, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
            connect(s, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        }
        // Wakes at least every 100 ms and never past the deadline, but waits at least 1 ms: 250 ms
        // left gives 100, 40 ms left gives 40.
        tick.start(int(qBound<qint64>(1, deadline - clock.nowMs(), qint64(IdleCheckMs))));
        loop.exec();
    }
}

void TMailBase::raiseSocketError()
{
    throw ESocketError(SocketErrorText::describe(*m_socket));
}

void TMailBase::resolveServer()
{
    QHostAddress literal;
    if (literal.setAddress(Server) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        m_address = literal;
        return;
    }
    bool finished = false;
    QHostInfo result;
    m_lookupId = QHostInfo::lookupHost(Server, this, [&](const QHostInfo& info) {
        result = info;
        finished = true;
    });
    try {
        waitFor([&] { return finished; });
    } catch (...) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
        throw;
    }
    // Reset so that Cancel and the destructor do not abort a lookup that has already finished.
    m_lookupId = -1;
    if (result.error() != QHostInfo::NoError) throw ESocketError(result.errorString());
    // Only an IPv4 address is taken; a host with IPv6 addresses alone ends in "Error resolving
    // remote host".
    for (const QHostAddress& a : result.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            m_address = a;
            return;
        }
    }
    throw EMailError(QStringLiteral("Error resolving remote host"));
}

void TMailBase::Connect()
{
    // A Cancel made before Connect is forgotten here; flags, transcript and socket start fresh for
    // each mail.
    m_canceled = false;
    m_socketError = false;
    m_transcript.clear();
    m_socket.reset();
    resolveServer();

    if (ServiceName.isEmpty()) throw EMailError(QStringLiteral("Service name is not specified"));
    const quint16 listed = LookupService(ServiceName);
    m_port = listed ? listed : DefaultPort;

    m_socket = std::make_unique<QTcpSocket>();
    // waitFor turns this flag into ESocketError with describe's text.
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this] { m_socketError = true; });
    m_socket->connectToHost(m_address, m_port);
    // A refused connection is reported as soon as the system says so.
    waitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; });
}

void TMailBase::Disconnect()
{
    if (!m_socket) return;
    m_socket->abort();
    // Deleted from the event loop: this may run inside one of its signals.
    m_socket.release()->deleteLater();
}

void TMailBase::SendLine(const QByteArray& line, bool record)
{
    if (record) Record(QString::fromLatin1(line));
    if (m_socket->write(line + "\r\n") < 0) raiseSocketError();
    // A successful write still waits until the socket's buffer has drained.
    waitFor([this] { return m_socket->bytesToWrite() == 0; });
}

QByteArray TMailBase::Receive()
{
    waitFor([this] { return m_socket->bytesAvailable() > 0; });
    // Returns everything buffered, which may be part of a line or several lines; callers join the
    // pieces.
    return m_socket->readAll();
}
