/*
 * Wraps one serial line, created afresh on each Open from the device mapped to the current port
 * number; the port, speed and response time are kept here and applied to every line opened. With
 * ShowErrors set, a failed open or a read timeout asks Abort or Retry in a box; without it, Open
 * returns false and a timed-out Read throws ECommError. Read either takes what is waiting or
 * gathers bytes until EndOfResponse appears, and a flag turns away a second read started by an
 * event handler meanwhile.
 */
#include "T_QCCom32.h"

#include "Clock.h"
#include "ComPortMap.h"
#include "Dialogs.h"
#include "ECommError.h"
#include "LogText.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSerial, "qrs.serial")

namespace {
// How long a read waits for the next byte before looking again.
constexpr int kReadPollMs = 5;

// Clears InUse however a read ends.
struct InUseGuard {
    bool& flag;
    explicit InUseGuard(bool& f) : flag(f) { flag = true; }
    ~InUseGuard() { flag = false; }
};
}  // namespace

std::function<int(int)> T_QCCom32::PortChooser;

T_QCCom32::T_QCCom32(QObject* owner) : QObject(owner)
{
    // Looked up on every Open, so a change to the map applies at the next open.
    DeviceOf = [](int port) { return ComPortMap::device(Registry(), port); };
}

T_QCCom32::~T_QCCom32() { Close(); }

bool T_QCCom32::Open()
{
    // Drops any previous line first, so Open also serves as a reopen.
    Close();
    for (;;) {
        const QString device = DeviceOf(m_port);
        m_line = SerialLine::create(device);
        QString error;
        // Each open may log the missing modem lines once more.
        m_noModemControlLogged = false;
        if (m_line->open(&error)) break;
        m_line.reset();
        m_lastError = error;
        qCWarning(lcSerial).noquote() << ComPortMap::portName(m_port) << "cannot be opened:" << LogText::printable(error);
        if (!ShowErrors) return false;
        const int answer = Dialogs::instance().messageBox(
            nullptr, QStringLiteral("Error opening COM%1: ").arg(m_port), QCoreApplication::applicationName(),
            Dialogs::Warning, Dialogs::AbortRetry);
        if (answer != Dialogs::Retry) return false;
    }
    applyLineSettings();
    return Opened();
}

void T_QCCom32::applyLineSettings()
{
    QString error;
    if (!m_line->configure(m_baud, &error)) {
        // Not reported to the caller; the reader then answers at the wrong speed.
        m_lastError = error;
        qCWarning(lcSerial).noquote() << ComPortMap::portName(m_port) << "line settings not applied:" << LogText::printable(error);
    }
}

void T_QCCom32::Close()
{
    if (m_line) m_line->close();
    m_line.reset();
}

bool T_QCCom32::Write(const QByteArray& text) { return WriteBuffer(text.constData(), int(text.size())); }

bool T_QCCom32::WriteBuffer(const char* bytes, int count)
{
    if (!Opened()) return false;
    // Zero or negative counts write nothing and report success.
    if (count <= 0) return true;
    QString error;
    const qint64 n = m_line->write(QByteArray(bytes, count), &error);
    // A short write counts as a failure and keeps the line's error text.
    if (n != count) {
        m_lastError = error;
        qCWarning(lcSerial).noquote() << "write to" << LogText::printable(m_line->name()) << "failed:" << LogText::printable(error);
    }
    return n == count;
}

int T_QCCom32::InCount()
{
    if (!Opened()) return 0;
    return m_line->bytesWaiting();
}

void T_QCCom32::Purge()
{
    if (Opened()) m_line->purge();
}

void T_QCCom32::Read(QByteArray& text)
{
    text.clear();
    // Events processed during a read can start another; that one gets an empty text.
    if (m_inUse) {
        if (ShowErrors) Dialogs::showMessage(QStringLiteral("Port is in use -- operation aborted"));
        return;
    }
    InUseGuard guard(m_inUse);
    if (!Opened()) return;
    if (EndOfResponse.isEmpty()) {
        const int waiting = InCount();
        if (waiting <= 0) return;
        text = m_line->read(waiting);
        // Stops at the first NUL byte, dropping it and everything after it.
        const int nul = text.indexOf('\0');
        if (nul >= 0) text.truncate(nul);
        return;
    }
    Clock& clock = Clock::instance();
    for (;;) {
        m_timedOut = false;
        // Each pass, the first and every retry, gets a full response time; a retry keeps the bytes
        // already collected.
        const qint64 deadline = clock.nowMs() + m_responseTimeMs;
        bool found = false;
        while (!found && !m_timedOut) {
            if (InCount() > 0) {
                // One byte at a time, so reading stops right at the terminator and leaves any
                // later bytes waiting.
                text += m_line->read(1);
                found = text.contains(EndOfResponse);
                if (!found) QCoreApplication::processEvents();
            } else if (clock.nowMs() < deadline) {
                clock.sleep(kReadPollMs);
            }
            // TimerExpired sets the flag this loop tests and lets the owner react through
            // OnTimeout.
            if (!found && !m_timedOut && clock.nowMs() >= deadline) TimerExpired();
            if (!Opened()) return;  // an event handler closed the port
        }
        if (!m_timedOut) return;
        if (!ShowErrors) throw ECommError(QStringLiteral("Timed out waiting for data from comm port"));
        const int answer = Dialogs::instance().messageBox(nullptr, QStringLiteral("Timeout waiting for response."),
                                                          QCoreApplication::applicationName(), Dialogs::Warning,
                                                          Dialogs::AbortRetry);
        // Abort returns with whatever was collected and TimedOut still set.
        if (answer != Dialogs::Retry) return;
    }
}

void T_QCCom32::TimerExpired()
{
    m_timedOut = true;
    if (OnTimeout) OnTimeout(this);
}

void T_QCCom32::PickPort()
{
    if (!PortChooser) return;
    const int chosen = PortChooser(m_port);
    // A cancelled dialog returns 0 and leaves the port as it was.
    if (chosen > 0) setPort(chosen);
}

void T_QCCom32::setResponseTime(int ms)
{
    // Negative times are ignored and the old one stays.
    if (ms < 0) return;
    m_responseTimeMs = ms;
}

void T_QCCom32::setBaud(int baud)
{
    if (baud == m_baud) return;
    m_baud = baud;
    // The open line takes the new speed as it is: reopening a port shared over
    // the network could find the server still holding the old connection.
    if (Opened()) applyLineSettings();
}

void T_QCCom32::setPort(int port)
{
    if (port == m_port) return;
    m_port = port;
    reopen();
}

void T_QCCom32::reopen()
{
    if (!Opened()) return;
    Close();
    Open();
}

void T_QCCom32::setModemLine(SerialLine::ModemLine line, bool on)
{
    if (!Opened()) return;
    QString error;
    bool notSupported = false;
    if (m_line->setModemLine(line, on, &error, &notSupported)) return;
    const char* name = line == SerialLine::ModemLine::Rts ? "RTS" : "DTR";
    // Missing modem lines are logged once per open; other failures every time.
    if (notSupported && m_noModemControlLogged) return;
    m_noModemControlLogged = notSupported;
    if (notSupported)  // once per open: every run sets and clears RTS several times
        qCInfo(lcSerial).noquote() << LogText::printable(m_line->name()) << "has no modem control lines;" << name
                                   << "and the like left alone:" << LogText::printable(error);
    else
        qCWarning(lcSerial).noquote() << name << "could not be changed on" << LogText::printable(m_line->name()) << ":"
                                      << LogText::printable(error);
}
