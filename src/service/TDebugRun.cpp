/*
 * Runs one child process, turns its output into line signals and reports how it ended. The output
 * signals feed take, which keeps a partial line per stream in m_out and m_err; the finished
 * handler flushes both before emitting finished. Stop sends SIGTERM and arms the single-shot
 * m_kill timer, whose timeout kills the process and marks it killed.
 */
#include "TDebugRun.h"

#include "LogText.h"

TDebugRun::TDebugRun(QObject* parent) : QObject(parent)
{
    m_kill.setSingleShot(true);
    connect(&m_kill, &QTimer::timeout, this, [this] {
        m_killed = true;
        m_process.kill();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { take(m_out, m_process.readAllStandardOutput(), false); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { take(m_err, m_process.readAllStandardError(), false); });
    // The timer is stopped so it cannot fire after a normal exit, and output with no final newline
    // is flushed before the end is reported.
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        m_kill.stop();
        take(m_out, m_process.readAllStandardOutput(), true);
        take(m_err, m_process.readAllStandardError(), true);
        if (m_killed) emit finished(QStringLiteral("killed after %1 ms").arg(graceMs));
        else if (status == QProcess::CrashExit) emit finished(QStringLiteral("ended by a signal"));
        else emit finished(QStringLiteral("exit code %1").arg(code));
    });
}

TDebugRun::~TDebugRun()
{
    // Never leave a debug run behind the console.
    if (Running()) {
        m_process.terminate();
        if (!m_process.waitForFinished(graceMs)) m_process.kill();
        // Up to one more second for the killed process to be reaped.
        m_process.waitForFinished(1000);
    }
}

bool TDebugRun::Start(const TServiceManager::DebugCommand& command, QString* error)
{
    m_process.setProgram(command.program);
    m_process.setArguments(command.arguments);
    m_process.setProcessEnvironment(command.environment);
    // ReadOnly closes the child's standard input; only its output is read.
    m_process.start(QIODevice::ReadOnly);
    if (m_process.waitForStarted()) return true;
    *error = m_process.errorString();
    return false;
}

void TDebugRun::Stop()
{
    // A second Stop while the timer runs does not restart the grace period.
    if (!Running() || m_kill.isActive()) return;
    m_process.terminate();
    m_kill.start(graceMs);
}

void TDebugRun::take(QByteArray& pending, const QByteArray& data, bool flush)
{
    pending += data;
    int nl;
    while ((nl = int(pending.indexOf('\n'))) >= 0) {
        QByteArray l = pending.left(nl);
        pending.remove(0, nl + 1);
        // Strips the carriage return of CRLF line ends.
        if (l.endsWith('\r')) l.chop(1);
        emit line(LogText::printable(QString::fromUtf8(l), MaxLineChars));
    }
    // Output that never ends its line is shown in pieces, not kept whole.
    if ((flush && !pending.isEmpty()) || pending.size() > MaxLineChars) {
        // Example: 2500 bytes with no newline are emitted as one line and dropped from the buffer.
        emit line(LogText::printable(QString::fromUtf8(pending), MaxLineChars));
        pending.clear();
    }
}
