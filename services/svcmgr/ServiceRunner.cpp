/*
 * Starts one service program as a child process and stands between it and the manager. launch
 * picks the account, builds a minimal environment holding a random token, starts the program and
 * arms the sign-on timer. acceptSignOn then binds the connection that presents that token from the
 * program or a descendant. sendControl numbers each control and parks its callback with its own
 * timer in m_pending. The callback is answered when statusMessage sees the matching seq or the
 * timer fires; failPending answers all waiting callbacks when the channel closes, the process ends
 * or the runner is destroyed.
 */
#include "ServiceRunner.h"

#include "InstanceDir.h"
#include "ServiceAccount.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"
#include "SvcMgrConnection.h"
#include "SystemMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <unistd.h>

ServiceRunner::ServiceRunner(const QString& serviceName, QObject* parent)
    : QObject(parent), m_name(serviceName), m_process(new QProcess(this)), m_signOnTimer(new QTimer(this))
{
    m_signOnTimer->setSingleShot(true);
    m_signOnTimer->setInterval(SignOnTimeoutMs);
    connect(m_signOnTimer, &QTimer::timeout, this, &ServiceRunner::signOnTimedOut);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus st) {
        m_signOnTimer->stop();
        // The exit may be seen before the status the program sent on its way
        // out; that status (stopped, with its own exit code) comes first.
        if (m_channel) m_channel->readWaiting();
        // Reads what the program wrote last, so a final line without its break is still logged
        // before ended is emitted.
        readErrorOutput(true);
        failPending(SysErr::ServiceRequestTimeout);
        if (st == QProcess::CrashExit) emit ended(128 + code, true);
        else emit ended(code, false);
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] { readErrorOutput(false); });
}

ServiceRunner::~ServiceRunner()
{
    // Waiting callers are answered with the timeout code before the runner goes, so no pending
    // control is left unanswered.
    failPending(SysErr::ServiceRequestTimeout);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool ServiceRunner::launch(const QString& program, const QStringList& options, const QString& startName,
                           quint32* error)
{
    // Root's services run under their own account, never as root; a manager
    // that runs unprivileged can only run them as itself.
    ServiceAccount::Identity id;
    const bool switchAccount = ::geteuid() == 0;
    if (switchAccount) {
        // "LocalSystem", the platform's default start name, is the services' account here.
        const QString account = startName.isEmpty() || startName.compare(QLatin1String("LocalSystem"), Qt::CaseInsensitive) == 0
                                    ? ServiceAccount::defaultName()
                                    : startName;
        QString why;
        // A lookup that succeeds but yields uid 0 is refused with its own reason, since why is
        // then empty; a failed lookup keeps the reason it gave.
        if (!ServiceAccount::lookup(account, &id, &why) || id.uid == 0) {
            m_refusal = id.uid == 0 && why.isEmpty() ? QStringLiteral("the account \"%1\" is root's").arg(account) : why;
            *error = SysErr::ServiceLogonFailed;
            return false;
        }
    }
    // Sixteen random bytes from the system generator, filled as four 32-bit words, become a
    // 32-character hex token.
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 4);
    m_token = QString::fromLatin1(raw.toHex());

    // A clean environment: nothing of the manager's own passes but the locale,
    // where the data sources are configured, and the sanitizers' options.
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const char* name : {"LANG", "LC_ALL", "TZ", "ODBCSYSINI", "ODBCINI", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                             "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const QString n = QString::fromLatin1(name);
        if (own.contains(n)) env.insert(n, own.value(n));
    }
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    if (switchAccount) {
        env.insert(QStringLiteral("HOME"), id.home);
        env.insert(QStringLiteral("USER"), id.name);
        env.insert(QStringLiteral("LOGNAME"), id.name);
    } else if (own.contains(QStringLiteral("HOME"))) {
        env.insert(QStringLiteral("HOME"), own.value(QStringLiteral("HOME")));
    }
    env.insert(QString::fromLatin1(ScmServiceEnv::Name), m_name);
    env.insert(QString::fromLatin1(ScmServiceEnv::Token), m_token);
    // The program finds this manager and this instance whatever its own defaults.
    env.insert(QString::fromLatin1(ScmSocketPath::EnvVar), ScmSocketPath::path());
    env.insert(QStringLiteral("QRS_INSTANCE_DIR"), InstanceDir::path());
    m_process->setProcessEnvironment(env);
    m_process->setProgram(program);
    m_process->setArguments(options);
    m_process->setWorkingDirectory(QFileInfo(program).absolutePath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    const uid_t uid = id.uid;
    const gid_t gid = id.gid;
    const std::vector<gid_t> groups = id.groups;
    m_process->setChildProcessModifier([switchAccount, uid, gid, groups] {
        // Files the service makes (its log, the database's journal) stay open to its group.
        ::umask(007);
        // Groups first, then the group id, then the user id: once the user id is dropped the
        // process can no longer change its groups. Any failure ends the child with 127 before the
        // program runs.
        if (switchAccount
            && (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0
                || ::setresuid(uid, uid, uid) != 0))
            ::_exit(127);
        // Nothing it runs gains privileges (set-user-id programs, file capabilities).
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(127);
        // A service never outlives its manager (set after the account change, which clears it).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        *error = SysErr::FileNotFound;
        return false;
    }
    m_signOnTimer->start();
    return true;
}

bool ServiceRunner::isSelfOrDescendant(qint64 pid, qint64 ancestor)
{
    // Walks up parents through /proc for at most 16 levels, stopping at pid 1; e.g. for ancestor
    // 500 and pid 612 whose parent is 500, the second pass finds 500.
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        if (pid == ancestor) return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        // The command name is in parentheses and may hold blanks; the parent follows the state.
        const int close = line.lastIndexOf(')');
        if (close < 0) return false;
        // close + 2 skips the parenthesis and its blank, so fields[0] is the state and fields[1]
        // the parent pid.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2) return false;
        pid = fields.at(1).toLongLong();
    }
    return false;
}

bool ServiceRunner::acceptSignOn(SvcMgrConnection* channel, const QString& token)
{
    // Only one sign-on per start: a second one, a wrong or empty token, or a peer whose
    // credentials could not be read is refused.
    if (m_channel || token.isEmpty() || token != m_token || !channel->hasCredentials()) return false;
    if (!isAlive() || !isSelfOrDescendant(channel->pid(), m_process->processId())) return false;
    m_channel = channel;
    m_signOnTimer->stop();
    connect(channel, &SvcMgrConnection::closed, this, [this] { failPending(SysErr::ServiceRequestTimeout); });
    emit signedOnNow();
    return true;
}

void ServiceRunner::sendControl(quint32 control, ControlDone done)
{
    if (!m_channel) {
        done(SysErr::ServiceRequestTimeout, {});
        return;
    }
    // seq starts at 1 and statusMessage ignores seq 0, so an unasked report never completes a
    // control.
    const quint32 seq = m_nextSeq++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, seq] {
        auto it = m_pending.find(seq);
        if (it == m_pending.end()) return;
        Pending p = it.value();
        m_pending.erase(it);
        p.timer->deleteLater();
        p.done(SysErr::ServiceRequestTimeout, {});
    });
    m_pending.insert(seq, Pending{std::move(done), timer});
    timer->start(ControlTimeoutMs);
    m_channel->send(QJsonObject{{QStringLiteral("op"), ScmOp::Control},
                                {QStringLiteral("control"), double(control)},
                                {QStringLiteral("seq"), double(seq)}});
}

void ServiceRunner::statusMessage(const QJsonObject& message)
{
    const Scm::ServiceStatus status = ScmMessage::toStatus(message.value(QStringLiteral("status")).toObject());
    emit statusReported(status);
    const quint32 seq = ScmMessage::u32(message, QStringLiteral("seq"));
    auto it = m_pending.find(seq);
    if (seq == 0 || it == m_pending.end()) return;
    Pending p = it.value();
    m_pending.erase(it);
    p.timer->stop();
    p.timer->deleteLater();
    p.done(0, status);
}

void ServiceRunner::failPending(quint32 error)
{
    // Works on a copy and clears the hash first, so a callback that sends a new control adds to an
    // empty table rather than the one being walked.
    const auto pending = m_pending;
    m_pending.clear();
    for (const Pending& p : pending) {
        p.timer->stop();
        p.timer->deleteLater();
        p.done(error, {});
    }
}

void ServiceRunner::readErrorOutput(bool atEnd)
{
    m_errorBuffer += m_process->readAllStandardError();
    for (;;) {
        const qsizetype eol = m_errorBuffer.indexOf('\n');
        // After a line was cut, the rest up to its break is dropped; e.g. a 3000-byte line logs
        // its first 1024 bytes with "..." and discards the remaining 1976 bytes plus the break.
        if (m_skippingLine) {  // the rest of a line too long to log whole
            m_errorBuffer.remove(0, eol < 0 ? m_errorBuffer.size() : eol + 1);
            if (eol < 0) break;
            m_skippingLine = false;
        } else if (eol >= 0 && eol <= MaxErrorLineBytes) {
            errorLine(m_errorBuffer.left(eol));
            m_errorBuffer.remove(0, eol + 1);
        } else if (m_errorBuffer.size() > MaxErrorLineBytes) {
            errorLine(m_errorBuffer.left(MaxErrorLineBytes) + "...");
            m_errorBuffer.remove(0, MaxErrorLineBytes);
            m_skippingLine = true;
        } else {
            break;
        }
    }
    if (!atEnd) return;
    // At the end a trailing partial line counts as whole, unless it is the tail of a cut line.
    if (!m_errorBuffer.isEmpty() && !m_skippingLine) errorLine(m_errorBuffer);
    m_errorBuffer.clear();
    m_skippingLine = false;
    if (m_errorLinesDropped > 0)
        emit errorOutput(QStringLiteral("(%1 further line(s) of standard error not logged)").arg(m_errorLinesDropped));
    m_errorLines = m_errorLinesDropped = 0;
}

void ServiceRunner::errorLine(const QByteArray& line)
{
    // Lines beyond MaxErrorLines are only counted, and the count is reported once when the program
    // ends.
    if (m_errorLines >= MaxErrorLines) {
        ++m_errorLinesDropped;
        return;
    }
    ++m_errorLines;
    emit errorOutput(QString::fromUtf8(line));
}

void ServiceRunner::terminate(int graceMs)
{
    if (!isAlive()) return;
    m_process->terminate();
    // The timer's context is the process, so if the process object is deleted first the kill never
    // runs.
    QTimer::singleShot(graceMs, m_process, [p = m_process] {
        if (p->state() != QProcess::NotRunning) p->kill();
    });
}
