/*
 * Runs a real qrs-svcmgr for one test against a private instance folder and a socket in a fresh
 * /tmp folder. The constructor points this process's environment at both, and the destructor stops
 * the manager and restores the old values. Between start() and destruction, tests drive the
 * manager through helpers. These run built tools, directly or as another account through runuser,
 * create qrs-testsvc services with qrssc, and poll service status through ScmClient. Others write
 * UDP ports into the service configuration and read the instance's files, including start pids
 * from svcmgr.log. setFileLimit and setCommand take effect only on the next start().
 */
#include "SvcMgrHarness.h"

#include "ConfigValues.h"
#include "InstanceDir.h"
#include "ServiceAccount.h"
#include "ScmClient.h"
#include "ScmConnection.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"
#include "TNewReg.h"
#include "TestAccount.h"
#include "TestEnv.h"

#include <QJsonObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// This program's own accounts (TestAccount.h): one for the access tests, and
// the one root's manager runs the services under.
const QString OrdinaryRole = QStringLiteral("user");
// The account root's manager runs services under; if it cannot be had, the services variable is
// left untouched.
const QString ServicesRole = QStringLiteral("svc");
}  // namespace

SvcMgrHarness::SvcMgrHarness() : m_socketDir(QStringLiteral("/tmp/qrs-scm-XXXXXX"))
{
    // Other local users must reach the socket: the access check decides, not the folder.
    QFile::setPermissions(m_socketDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
    m_socket = m_socketDir.path() + QStringLiteral("/svcmgr.sock");
    // A 12-character slice of a UUID keeps each harness's instance folder separate under the work
    // folder.
    m_instance = TestEnv::workDir() + QStringLiteral("/scm-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(m_instance);
    // Previous values are kept so the destructor can put them back for later tests in the same
    // process.
    m_oldInstance = qgetenv("QRS_INSTANCE_DIR");
    m_oldSocket = qgetenv(ScmSocketPath::EnvVar);
    m_oldAccount = qgetenv(ServiceAccount::EnvVar);
    // Tools started by run() without a user inherit this environment, as does the manager unless
    // setCommand replaced it.
    qputenv("QRS_INSTANCE_DIR", m_instance.toUtf8());
    qputenv(ScmSocketPath::EnvVar, m_socket.toUtf8());
    // Root's manager runs the services under their own account, as set-up arranges.
    QString reason;
    const QString services = TestAccount::get(ServicesRole, &reason);
    if (!services.isEmpty()) {
        qputenv(ServiceAccount::EnvVar, services.toUtf8());
        InstanceDir::shareWithServices(&reason);
    }
}

SvcMgrHarness::~SvcMgrHarness()
{
    // Stops the manager before the variables it was started with are restored.
    stop();
    qputenv("QRS_INSTANCE_DIR", m_oldInstance);
    qputenv(ScmSocketPath::EnvVar, m_oldSocket);
    qputenv(ServiceAccount::EnvVar, m_oldAccount);
}

QString SvcMgrHarness::bin(const QString& program) { return TestEnv::binDir() + QLatin1Char('/') + program; }

bool SvcMgrHarness::start(QString* error)
{
    // Without setCommand the manager is the built qrs-svcmgr with no arguments and this process's
    // environment.
    if (m_command.isEmpty()) {
        m_manager.setProgram(bin(QStringLiteral("qrs-svcmgr")));
    } else {
        m_manager.setProgram(m_command.first());
        m_manager.setArguments(m_command.mid(1));
        m_manager.setProcessEnvironment(m_environment);
    }
    // Merged output lets the failure message below show everything the manager printed.
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    const rlim_t files = rlim_t(m_fileLimit);
    // The modifier runs in the child before exec, so only the manager gets the limit. Soft and
    // hard limits are set alike, and 0 keeps the inherited limit.
    m_manager.setChildProcessModifier([files] {
        if (files) {
            const rlimit lim{files, files};
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
    });
    m_manager.start();
    if (!m_manager.waitForStarted(5000)) {
        *error = QStringLiteral("cannot run qrs-svcmgr: ") + m_manager.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Each pass opens a fresh connection. A request that hangs can add up to 5 s on top of the 10
    // s budget.
    while (t.elapsed() < 10000) {
        ScmConnection c;
        QString e;
        // The socket accepts as soon as it listens; an answer comes only once
        // the manager has finished starting (its log line written).
        QJsonObject reply;
        // An OpenManager reply proves the manager finished starting; a mere connect does not.
        if (c.open(m_socket, &e)
            && c.request(QJsonObject{{QStringLiteral("op"), ScmOp::OpenManager},
                                     {QStringLiteral("access"), 0.0}},
                         &reply, 5000, &e))
            return true;
        // The 20 ms wait paces the loop and also notices a manager that exited.
        if (m_manager.waitForFinished(20)) break;  // it gave up
    }
    *error = QStringLiteral("the manager did not come up: ") + QString::fromUtf8(m_manager.readAll());
    return false;
}

void SvcMgrHarness::stop()
{
    if (m_manager.state() == QProcess::NotRunning) return;
    // SIGTERM first, giving the manager 25 s to stop its services; SIGKILL only after that.
    m_manager.terminate();
    if (!m_manager.waitForFinished(25000)) {
        m_manager.kill();
        m_manager.waitForFinished(5000);
    }
}

ProcResult SvcMgrHarness::run(const QString& program, const QStringList& args, const QString& user,
                              int timeoutMs) const
{
    QProcess p;
    if (user.isEmpty()) {
        p.setProgram(bin(program));
        p.setArguments(args);
    } else {
        // A clean environment: only what the tool needs to find this manager.
        p.setProgram(QStringLiteral("runuser"));
        // env -i clears everything else, so the tool sees only PATH, HOME and the socket variable,
        // not the instance folder.
        p.setArguments(QStringList{QStringLiteral("-u"), user, QStringLiteral("--"), QStringLiteral("env"),
                                   QStringLiteral("-i"), QStringLiteral("PATH=/usr/bin:/bin"),
                                   QStringLiteral("HOME=/tmp"),
                                   QStringLiteral("%1=%2").arg(QLatin1String(ScmSocketPath::EnvVar), m_socket),
                                   bin(program)}
                       + args);
    }
    p.start();
    ProcResult r;
    // On a timeout the process is killed, exitCode stays -1 and out is empty.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crash reports -1 rather than the meaningless exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool SvcMgrHarness::installTestService(const QString& name, const QStringList& options, QString* error) const
{
    // The program and options form one binPath string. For example {"--x"} gives
    // "<binDir>/qrs-testsvc --x".
    const QString binPath = (QStringList{bin(QStringLiteral("qrs-testsvc"))} + options).join(QLatin1Char(' '));
    const ProcResult r = qrssc({QStringLiteral("create"), name, QStringLiteral("binPath="), binPath});
    // The error is filled only on failure and only when asked for.
    if (r.exitCode != 0 && error) *error = r.out + r.err;
    return r.exitCode == 0;
}

Scm::ServiceStatus SvcMgrHarness::status(const QString& name) const
{
    Scm::ServiceStatus s;
    // If either open fails, the default-constructed status is returned; handles are closed service
    // first.
    ScHandle* m = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    ScHandle* h = m ? ScmClient::openService(m, name, AccessRights::ServiceQueryStatus) : nullptr;
    if (h) ScmClient::queryServiceStatus(h, &s);
    if (h) ScmClient::closeServiceHandle(h);
    if (m) ScmClient::closeServiceHandle(m);
    return s;
}

bool SvcMgrHarness::waitForState(const QString& name, quint32 state, int timeoutMs, Scm::ServiceStatus* last) const
{
    QElapsedTimer t;
    t.start();
    Scm::ServiceStatus s;
    // do-while queries at least once, even with a zero timeout; polls every 25 ms.
    do {
        s = status(name);
        if (s.currentState == state) break;
        QThread::msleep(25);
    } while (t.elapsed() < timeoutMs);
    // Gives the caller the last status seen, for failure messages.
    if (last) *last = s;
    return s.currentState == state;
}

void SvcMgrHarness::setUdpPort(bool authentication, int port) const
{
    TNewReg reg(authentication ? ConfigFamily::AuthService : ConfigFamily::AcctService);
    const ConfigValue& v = authentication ? ConfigValues::AuthUDPPort : ConfigValues::AcctUDPPort;
    reg.WriteInteger(v.sectionName(), v.identName(), port);
}

int SvcMgrHarness::freeUdpPort()
{
    QUdpSocket s;
    // Port 0 lets the system pick a free port. The socket closes on return, so the port is only
    // likely to stay free.
    s.bind(QHostAddress::AnyIPv4, 0);
    return s.localPort();
}

QString SvcMgrHarness::ordinaryAccount(QString* reason) { return TestAccount::get(OrdinaryRole, reason); }

QString SvcMgrHarness::servicesAccount(QString* reason) { return TestAccount::get(ServicesRole, reason); }

QString SvcMgrHarness::readFile(const QString& name) const
{
    // Returns an empty string when the file is missing or unreadable.
    QFile f(m_instance + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

qint64 SvcMgrHarness::lastStartedPid(const QString& name) const
{
    // The name is escaped so blanks or brackets in service names match literally.
    const QRegularExpression re(QStringLiteral("started %1 \\(pid (\\d+)\\)").arg(QRegularExpression::escape(name)));
    qint64 pid = 0;
    // The loop keeps the last match, i.e. the latest start. Lines with pid 41 then pid 57 give 57,
    // and no match gives 0.
    for (auto it = re.globalMatch(readFile(QStringLiteral("svcmgr.log"))); it.hasNext();)
        pid = it.next().captured(1).toLongLong();
    return pid;
}
