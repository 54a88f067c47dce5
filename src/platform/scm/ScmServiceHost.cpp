/*
 * Lets a program the manager launched sign on and report its status. connectToManager must succeed
 * first: it reads the name and one-time token from the environment, checks the peer's account,
 * sends a register frame with the current status and waits for an ok reply. Only then are
 * readyRead and disconnected hooked up; until then send has no connected socket and drops every
 * report. Later status changes go out as unasked status frames, except while controlHandler runs
 * for a control, when m_inControl holds them back and the status left behind is sent once as that
 * control's answer, tagged with its seq.
 */
#include "ScmServiceHost.h"

#include "ScmConnection.h"
#include "ScmFrame.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocalSocket>

ScmServiceHost::ScmServiceHost(QObject* parent) : QObject(parent)
{
    // The status starts as start pending, which is what the register frame reports.
    m_status.serviceType = Scm::ServiceWin32OwnProcess;
    m_status.currentState = Scm::StartPending;
}

ScmServiceHost::~ScmServiceHost() = default;

bool ScmServiceHost::startedByManager()
{
    // Both variables must be set and non-empty; the name alone is not enough to sign on.
    return !qEnvironmentVariableIsEmpty(ScmServiceEnv::Name) && !qEnvironmentVariableIsEmpty(ScmServiceEnv::Token);
}

QString ScmServiceHost::serviceNameFromEnvironment() { return qEnvironmentVariable(ScmServiceEnv::Name); }

bool ScmServiceHost::connectToManager(QString* error, int timeoutMs)
{
    if (!startedByManager()) {
        *error = QStringLiteral("This program was not started by the service manager");
        return false;
    }
    // Connecting again replaces the earlier socket.
    delete m_socket;
    m_socket = new QLocalSocket(this);
    const QString path = ScmSocketPath::path();
    m_socket->connectToServer(path);
    if (!m_socket->waitForConnected(timeoutMs)) {
        *error = QStringLiteral("The service manager is not running (socket %1)").arg(path);
        return false;
    }
    // The same peer-account check as the client connection, before the token is sent.
    if (!ScmConnection::answeredByManager(int(m_socket->socketDescriptor()), path, error)) {
        m_socket->abort();
        return false;
    }
    const QJsonObject reg{{QStringLiteral("op"), ScmOp::Register},
                          {QStringLiteral("name"), serviceNameFromEnvironment()},
                          {QStringLiteral("token"), qEnvironmentVariable(ScmServiceEnv::Token)},
                          {QStringLiteral("status"), ScmMessage::fromStatus(m_status)}};
    m_socket->write(ScmFrame::encode(reg));
    m_socket->waitForBytesWritten(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    QJsonObject reply;
    for (;;) {
        const ScmFrame::Result r = ScmFrame::take(m_buffer, &reply);
        if (r == ScmFrame::Complete) break;
        // qMax keeps the wait at least 1 ms, because a negative timeout would make
        // waitForReadyRead wait with no limit.
        if (r == ScmFrame::Bad || timer.elapsed() > timeoutMs
            || !m_socket->waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed())))) {
            *error = QStringLiteral("The service manager did not accept the service");
            return false;
        }
        m_buffer += m_socket->readAll();
    }
    if (!ScmMessage::isOk(reply)) {
        *error = QStringLiteral("The service manager refused the service (error %1)").arg(ScmMessage::errorOf(reply));
        return false;
    }
    // The signals are connected only after the register reply has been taken, so onReadyRead never
    // consumes that reply.
    connect(m_socket, &QLocalSocket::readyRead, this, &ScmServiceHost::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &ScmServiceHost::managerLost);
    // Bytes that arrived along with the reply are handled now, since they were read before
    // readyRead was connected.
    if (m_socket->bytesAvailable()) onReadyRead();
    return true;
}

void ScmServiceHost::send(const QByteArray& frame)
{
    // Before sign-on or after the manager is gone, reports are dropped without error.
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState) {
        m_socket->write(frame);
        m_socket->flush();
    }
}

void ScmServiceHost::setStatus(const Scm::ServiceStatus& status)
{
    m_status = status;
    m_status.serviceType = Scm::ServiceWin32OwnProcess;
    // Inside a control handler the report is only stored; the control's answer sends it.
    if (m_inControl) return;  // the answer to the control carries it
    send(ScmFrame::encode(QJsonObject{{QStringLiteral("op"), ScmOp::Status},
                                      {QStringLiteral("status"), ScmMessage::fromStatus(m_status)}}));
}

void ScmServiceHost::setState(quint32 state, quint32 checkPoint, quint32 waitHint, quint32 win32ExitCode,
                              quint32 serviceSpecificExitCode)
{
    Scm::ServiceStatus s;
    s.currentState = state;
    // Only a running service accepts stop; every other state accepts no controls.
    s.controlsAccepted = state == Scm::Running ? Scm::AcceptStop : 0;
    s.checkPoint = checkPoint;
    s.waitHint = waitHint;
    s.win32ExitCode = win32ExitCode;
    s.serviceSpecificExitCode = serviceSpecificExitCode;
    setStatus(s);
}

void ScmServiceHost::flush(int timeoutMs)
{
    if (!m_socket) return;
    QElapsedTimer t;
    t.start();
    while (m_socket->bytesToWrite() > 0 && t.elapsed() < timeoutMs
           && m_socket->state() == QLocalSocket::ConnectedState)
        m_socket->waitForBytesWritten(int(timeoutMs - t.elapsed()));
}

void ScmServiceHost::onReadyRead()
{
    m_buffer += m_socket->readAll();
    const bool sound = ScmFrame::takeAll(m_buffer, [this](const QJsonObject& msg) {
        // Frames other than controls are ignored.
        if (msg.value(QStringLiteral("op")).toString() != ScmOp::Control) return;
        const quint32 control = ScmMessage::u32(msg, QStringLiteral("control"));
        m_inControl = true;
        if (controlHandler) controlHandler(control);
        m_inControl = false;
        // The answer is sent even when no handler is set, carrying the unchanged status; seq is
        // echoed so the manager can match it to its control.
        send(ScmFrame::encode(QJsonObject{{QStringLiteral("op"), ScmOp::Status},
                                          {QStringLiteral("seq"), msg.value(QStringLiteral("seq"))},
                                          {QStringLiteral("status"), ScmMessage::fromStatus(m_status)}}));
    });
    // A framing error leaves the stream unreadable, so the connection is dropped.
    if (!sound) m_socket->abort();
}
