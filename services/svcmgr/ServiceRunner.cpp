#include "ServiceRunner.h"

#include "InstanceDir.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"
#include "SvcMgrConnection.h"
#include "SystemMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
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
        failPending(SysErr::ServiceRequestTimeout);
        if (st == QProcess::CrashExit) emit ended(128 + code, true);
        else emit ended(code, false);
    });
}

ServiceRunner::~ServiceRunner()
{
    failPending(SysErr::ServiceRequestTimeout);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool ServiceRunner::launch(const QString& binaryPathName, const QStringList& args, quint32* error)
{
    QStringList parts = QProcess::splitCommand(binaryPathName);
    if (parts.isEmpty() || !QFileInfo(parts.first()).isExecutable() || QFileInfo(parts.first()).isDir()) {
        *error = SysErr::FileNotFound;
        return false;
    }
    const QString program = parts.takeFirst();
    parts += args;
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 4);
    m_token = QString::fromLatin1(raw.toHex());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ScmServiceEnv::Name), m_name);
    env.insert(QString::fromLatin1(ScmServiceEnv::Token), m_token);
    // The program finds this manager and this instance whatever its own defaults.
    env.insert(QString::fromLatin1(ScmSocketPath::EnvVar), ScmSocketPath::path());
    env.insert(QStringLiteral("QRS_INSTANCE_DIR"), InstanceDir::path());
    m_process->setProcessEnvironment(env);
    m_process->setProgram(program);
    m_process->setArguments(parts);
    m_process->setWorkingDirectory(QFileInfo(program).absolutePath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A service never outlives its manager.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        if (pid == ancestor) return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        // The command name is in parentheses and may hold blanks; the parent follows the state.
        const int close = line.lastIndexOf(')');
        if (close < 0) return false;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2) return false;
        pid = fields.at(1).toLongLong();
    }
    return false;
}

bool ServiceRunner::acceptSignOn(SvcMgrConnection* channel, const QString& token)
{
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
    const auto pending = m_pending;
    m_pending.clear();
    for (const Pending& p : pending) {
        p.timer->stop();
        p.timer->deleteLater();
        p.done(error, {});
    }
}

void ServiceRunner::terminate(int graceMs)
{
    if (!isAlive()) return;
    m_process->terminate();
    QTimer::singleShot(graceMs, m_process, [p = m_process] {
        if (p->state() != QProcess::NotRunning) p->kill();
    });
}
