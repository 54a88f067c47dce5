// What root's service manager gives to whom: the services' own account, the
// rights that change what runs, handles of deleted services, start arguments,
// the socket and its lock, the limits of a connection and the manager's log.
#include "ManagerTest.h"
#include "ScmClient.h"
#include "ScmFrame.h"
#include "ScmSocketPath.h"
#include "ServiceAccount.h"
#include "SvcMgrHarness.h"
#include "SystemMessages.h"
#include "LastError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Auth = QStringLiteral("RADIUS Authentication");

using PrivilegeTest = ManagerTest;

// Joins a finished command's standard output and standard error into one string for assertion
// messages, so a failure shows everything the tool printed.
std::string show(const ProcResult& r) { return (r.out + r.err).toStdString(); }

// A line of /proc/<pid>/status ("Uid", "NoNewPrivs", ...), without its name.
QString procStatus(qint64 pid, const QString& field)
{
    // If the process is gone or unreadable, the empty string is returned, so a caller comparing
    // against an expected value fails the check instead of stopping the test.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    // The colon is appended to the field name, so a field only matches its own line and not one
    // whose name merely begins with it. For "Uid:\t0\t0\t0\t0", the text after the colon is
    // trimmed to "0\t0\t0\t0", and the inner tabs stay.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field.toLatin1() + ':')) return QString::fromLatin1(line.mid(field.size() + 1)).trimmed();
    // A field absent from the status file gives an empty string, like a failed open.
    return QString();
}

uid_t uidOf(const QString& account)
{
    const passwd* pw = ::getpwnam(account.toLocal8Bit().constData());
    // An unknown account gives uid_t(-1). Expected strings built from it then match no real
    // process.
    return pw ? pw->pw_uid : uid_t(-1);
}

QString root(const QString& reason) { return QStringLiteral("needs root: ") + reason; }
}  // namespace

// An ordinary account granted ALL on a service may change its start type and display name, but not
// its program or account. The service it ends up running is confined to the services' account.
TEST_F(PrivilegeTest, AGrantedAccountCannotMakeRootRunAnything)
{
    QString reason;
    const QString user = SvcMgrHarness::ordinaryAccount(&reason);
    const QString services = SvcMgrHarness::servicesAccount(&reason);
    // The harness fills reason when it cannot provide an account, and the test is skipped with
    // that text.
    if (user.isEmpty() || services.isEmpty()) GTEST_SKIP() << root(reason).toStdString();
    const QString name = QStringLiteral("Granted");
    ASSERT_TRUE(mgr.installTestService(name));
    // The settings window's grant: everything a service has.
    ProcResult r = mgr.qrssc({QStringLiteral("sdset"), name, QStringLiteral("A;Administrators;ALL"),
                              QStringLiteral("A;%1;ALL").arg(user)});
    // The grant must be in place before the loop, or every refusal below would prove nothing about
    // program and account changes.
    ASSERT_EQ(r.exitCode, 0) << show(r);

    // If the first case's binPath were accepted and ever run, its shell command would create this
    // file. The last check requires that it does not exist.
    const QString planted = mgr.instanceDir() + QStringLiteral("/planted");
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Each config change is run as the granted account. Changes to binPath or obj must end with
    // exit code 5, and the harmless start type and display name changes with 0.
    const QList<Case> cases = {
        {{QStringLiteral("binPath="), QStringLiteral("/bin/sh -c \"id > %1\"").arg(planted)}, 5},
        {{QStringLiteral("binPath="), SvcMgrHarness::bin(QStringLiteral("qrs-testsvc")) + QStringLiteral(" --exit 3")}, 5},
        {{QStringLiteral("obj="), QStringLiteral("root")}, 5},
        {{QStringLiteral("start="), QStringLiteral("auto")}, 0},
        {{QStringLiteral("DisplayName="), QStringLiteral("Granted service")}, 0},
    };
    for (const Case& c : cases) {
        // The trailing user argument makes qrssc run as the ordinary account, not as root.
        r = mgr.qrssc(QStringList{QStringLiteral("config"), name} + c.args, user);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << show(r);
        // Only the refused cases must also carry the administrator-only message. Accepted ones are
        // checked by exit code alone.
        if (c.exitCode == 5) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Only an administrator may change the program or the account")))
                << show(r);
        }
    }
    // Started by that account (and again by the manager itself, automatically),
    // the program runs as the services' account, in a clean environment,
    // unable to gain privileges.
    qputenv("QRS_MANAGER_ONLY_MARKER", "1");
    // The marker is set in the test's environment before the restart, so only the manager process
    // inherits it. It is unset again right after start.
    mgr.stop();
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    qunsetenv("QRS_MANAGER_ONLY_MARKER");
    // No explicit start is issued. The service reaches Running because the loop above set
    // start=auto.
    ASSERT_TRUE(mgr.waitForState(name, Scm::Running));
    const qint64 pid = mgr.lastStartedPid(name);
    ASSERT_GT(pid, 0);
    const QString uids = procStatus(pid, QStringLiteral("Uid"));
    // The Uid line lists the real, effective, saved and filesystem uids. All four must be the
    // services' account, e.g. uid 998 gives "998\t998\t998\t998".
    EXPECT_EQ(uids, QStringLiteral("%1\t%1\t%1\t%1").arg(uidOf(services))) << uids.toStdString();
    // NoNewPrivs 1 means the process cannot gain privileges through exec, for example of setuid
    // programs.
    EXPECT_EQ(procStatus(pid, QStringLiteral("NoNewPrivs")), QStringLiteral("1"));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    // The environ file is NUL-separated name=value pairs, so a plain substring search is enough
    // for these checks.
    const QByteArray env = environ.readAll();
    // The marker's absence shows the manager's environment was not passed on. The presence of HOME
    // shows a fresh environment was built for the service.
    EXPECT_FALSE(env.contains("QRS_MANAGER_ONLY_MARKER")) << env.toStdString();
    EXPECT_TRUE(env.contains("HOME=")) << env.toStdString();
    EXPECT_FALSE(QFile::exists(planted));
}

// Root can point a service at an ordinary account and it runs under that uid. "root" and an
// unknown account are accepted by config, but every start under them fails with 1069 and leaves
// the service Stopped.
TEST_F(PrivilegeTest, AnAdministratorChoosesTheAccountButNeverRoot)
{
    QString reason;
    const QString user = SvcMgrHarness::ordinaryAccount(&reason);
    if (user.isEmpty()) GTEST_SKIP() << root(reason).toStdString();
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Chosen")));
    ProcResult r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Chosen"), QStringLiteral("obj="), user});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    ASSERT_EQ(mgr.qrssc({QStringLiteral("start"), QStringLiteral("Chosen")}).exitCode, 0);
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("Chosen"), Scm::Running));
    // Only the first, real uid column is compared. The trailing tab keeps uid 10 from matching
    // 100.
    EXPECT_TRUE(procStatus(mgr.lastStartedPid(QStringLiteral("Chosen")), QStringLiteral("Uid")).startsWith(QString::number(uidOf(user)) + QLatin1Char('\t')));
    mgr.qrssc({QStringLiteral("stop"), QStringLiteral("Chosen")});
    // The service must be Stopped again, so each loop iteration's start attempt begins from the
    // same state.
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("Chosen"), Scm::Stopped));

    for (const QString& account : {QStringLiteral("root"), QStringLiteral("no-such-account-xyz")}) {
        r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Chosen"), QStringLiteral("obj="), account});
        // config accepts both names. The refusal is expected only when start is attempted.
        ASSERT_EQ(r.exitCode, 0) << show(r);
        r = mgr.qrssc({QStringLiteral("start"), QStringLiteral("Chosen")});
        EXPECT_TRUE(r.err.contains(QStringLiteral("StartService FAILED 1069:"))) << account.toStdString() << show(r);
        EXPECT_EQ(mgr.status(QStringLiteral("Chosen")).currentState, Scm::Stopped);
    }
}

// A handle opened on a service keeps referring to that service after it is deleted. This holds
// even once a new service with the same name exists.
TEST_F(PrivilegeTest, AHandleActsOnlyOnTheServiceItWasOpenedOn)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Old")));
    ScHandle* m = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    ScHandle* h = ScmClient::openService(m, QStringLiteral("Old"), AccessRights::ServiceAllAccess);
    ASSERT_TRUE(h);
    ASSERT_EQ(mgr.qrssc({QStringLiteral("delete"), QStringLiteral("Old")}).exitCode, 0);
    // Reinstalling under the same name creates a different service. The old handle must not be
    // redirected to it.
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Old")));

    Scm::ServiceStatus s;
    EXPECT_FALSE(ScmClient::queryServiceStatus(h, &s));
    // Each call through the stale handle is checked right after it is made, and each must report
    // ServiceMarkedForDelete.
    EXPECT_EQ(LastError::get(), SysErr::ServiceMarkedForDelete);
    EXPECT_FALSE(ScmClient::startService(h));
    EXPECT_EQ(LastError::get(), SysErr::ServiceMarkedForDelete);
    EXPECT_FALSE(ScmClient::deleteService(h));
    EXPECT_EQ(LastError::get(), SysErr::ServiceMarkedForDelete);
    // The new "Old" is unaffected: it is still Stopped, and its configuration can still be
    // queried. This shows the deleteService call did not reach it.
    EXPECT_EQ(mgr.status(QStringLiteral("Old")).currentState, Scm::Stopped);
    EXPECT_EQ(mgr.qrssc({QStringLiteral("qc"), QStringLiteral("Old")}).exitCode, 0);
    ScmClient::closeServiceHandle(h);
    // The service handle is closed before the manager handle it was opened through.
    ScmClient::closeServiceHandle(m);
}

TEST_F(PrivilegeTest, StartArgumentsNeverRemoveOrInstall)
{
    mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
    // The service that Auth names is installed by running authsvc with -install. The harness is
    // given a free UDP port first.
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    // Root may pass arguments, but none that turn the service into its installer.
    for (const QString& arg : {QStringLiteral("-remove"), QStringLiteral("--remove"), QStringLiteral("-install"),
                               QStringLiteral("/DEBUG"), QStringLiteral("--/debug")}) {
        const ProcResult r = mgr.qrssc({QStringLiteral("start"), Auth, arg});
        // Every spelling, including the double-dash and slash forms, is refused with 87. The
        // message must name the exact argument, e.g. "A service takes no -remove argument".
        EXPECT_TRUE(r.err.contains(QStringLiteral("StartService FAILED 87:"))) << show(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("A service takes no %1 argument").arg(arg))) << show(r);
    }
    // Someone with only the start right passes no arguments at all.
    QString reason;
    const QString user = SvcMgrHarness::ordinaryAccount(&reason);
    // Without an ordinary account, only this middle part is skipped. The checks before and after
    // it still run.
    if (!user.isEmpty()) {
        ASSERT_EQ(mgr.qrssc({QStringLiteral("sdset"), Auth, QStringLiteral("A;Administrators;ALL"),
                             QStringLiteral("A;%1;0x14").arg(user)})
                      .exitCode,
                  0);
        ProcResult r = mgr.qrssc({QStringLiteral("start"), Auth, QStringLiteral("-remove")}, user);
        // The same -remove argument fails with 5 for this account, a different code from the 87
        // root got for it.
        EXPECT_TRUE(r.err.contains(QStringLiteral("StartService FAILED 5:"))) << show(r);
        r = mgr.qrssc({QStringLiteral("start"), Auth}, user);
        // Without arguments the same account can start the service, so the earlier refusal was
        // about the arguments and not the start.
        EXPECT_EQ(r.exitCode, 0) << show(r);
        EXPECT_TRUE(mgr.waitForState(Auth, Scm::Running));
    }
    // The program itself, started as a service, refuses them too.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // authsvc is run directly, with a service name and a token in its environment and -remove on
    // its command line. This tests the program's own refusal, apart from the manager's.
    env.insert(QStringLiteral("QRS_SERVICE_NAME"), Auth);
    env.insert(QStringLiteral("QRS_SERVICE_TOKEN"), QStringLiteral("0123"));
    p.setProcessEnvironment(env);
    p.start(SvcMgrHarness::bin(QStringLiteral("authsvc")), {QStringLiteral("-remove")});
    ASSERT_TRUE(p.waitForFinished(10000));
    // Exit code 2 is the refusal. The qc check and the log line confirm that the service was not
    // removed and that the reason was recorded.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(mgr.qrssc({QStringLiteral("qc"), Auth}).exitCode, 0);
    EXPECT_TRUE(mgr.readFile(QStringLiteral("authsvc.log")).contains(QStringLiteral("refused the start arguments \"-remove\"")));
}

// The manager refuses to start when its lock file is a symlink, and it leaves the link's target
// untouched. It also refuses when the socket's directory is writable by others. Once the mode is
// restored, it starts.
TEST(ScmSocket, ALinkedLockFileOrAnOpenSocketDirectoryIsRefused)
{
    SvcMgrHarness mgr;
    const QString lock = mgr.socketPath() + QStringLiteral(".lock");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + QStringLiteral("/root-only");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    // The link is created before start, so the manager finds a symlink exactly where it places its
    // lock.
    ASSERT_TRUE(QFile::link(target, lock));
    QString error;
    EXPECT_FALSE(mgr.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not this manager's own plain file"))) << error.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Unchanged contents show the manager neither wrote through the link nor truncated its target.
    EXPECT_EQ(f.readAll(), QByteArray("keep me\n"));
    // The link is removed, so the second half fails only because of the directory mode.
    QFile::remove(lock);

    const QString dir = QFileInfo(mgr.socketPath()).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    EXPECT_FALSE(mgr.start(&error));
    // The expected message names the test's effective uid as the owner the directory must have.
    EXPECT_TRUE(error.contains(QStringLiteral("must belong to uid %1 and be writable by no other account").arg(::geteuid())))
        << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    // Start succeeds after the mode is put back to 0755. This ties both earlier failures to the
    // link and the mode alone.
    EXPECT_TRUE(mgr.start(&error)) << error.toStdString();
}

// A manager run by an ordinary account, listening where the client looks, is rejected by the
// client with RpcServerUnavailable and a detail naming its uid.
TEST(ScmSocket, AClientBelievesNoManagerOfAnotherAccount)
{
    QString reason;
    const QString user = SvcMgrHarness::ordinaryAccount(&reason);
    if (user.isEmpty()) GTEST_SKIP() << root(reason).toStdString();
    SvcMgrHarness mine;  // gives the client its socket path; never started
    QTemporaryDir theirs(QStringLiteral("/tmp/qrs-fake-XXXXXX"));
    const QByteArray dir = QFile::encodeName(theirs.path());
    const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
    ASSERT_TRUE(pw);
    // The directory is handed to the ordinary account, so its manager can create the socket there.
    ASSERT_EQ(::chown(dir.constData(), pw->pw_uid, pw->pw_gid), 0);
    const QString socket = theirs.path() + QStringLiteral("/svcmgr.sock");
    // That account's own manager, answering where the client looks.
    QProcess fake;
    // env -i clears the environment. The fake manager sees only its instance directory and socket
    // path.
    fake.start(QStringLiteral("runuser"), {QStringLiteral("-u"), user, QStringLiteral("--"), QStringLiteral("env"),
                                           QStringLiteral("-i"), QStringLiteral("QRS_INSTANCE_DIR=") + theirs.path(),
                                           QStringLiteral("QRS_SVCMGR_SOCKET=") + socket,
                                           SvcMgrHarness::bin(QStringLiteral("qrs-svcmgr"))});
    // The loop waits up to 200 × 25 ms, five seconds, for the fake manager's socket to appear.
    for (int i = 0; i < 200 && !QFileInfo(socket).exists(); ++i) QThread::msleep(25);
    ASSERT_TRUE(QFileInfo(socket).exists()) << fake.readAllStandardError().toStdString();
    // Through this variable, the client's openSCManager connects to the other account's socket.
    qputenv(ScmSocketPath::EnvVar, socket.toUtf8());
    EXPECT_EQ(ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect), nullptr);
    EXPECT_EQ(LastError::get(), SysErr::RpcServerUnavailable);
    EXPECT_TRUE(ScmClient::lastErrorDetail().contains(
        QStringLiteral("is not a service manager of root or of this account (it runs as uid %1)").arg(pw->pw_uid)))
        << ScmClient::lastErrorDetail().toStdString();
    ::kill(pid_t(fake.processId()), SIGTERM);
    fake.waitForFinished(10000);
}

TEST(ScmLimits, RunningOutOfFilesNeverStopsTheManagerListening)
{
    SvcMgrHarness mgr;
    // With a limit of 32 open files, the 40 connections below exceed what the manager can accept.
    mgr.setFileLimit(32);
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(mgr.socketPath());
        // The result is ignored, because connections past the limit may fail to connect.
        s->waitForConnected(1000);
        held.push_back(std::move(s));
    }
    QThread::msleep(300);
    // After 300 ms with every connection held, the socket file must still exist.
    EXPECT_TRUE(QFileInfo::exists(mgr.socketPath()));
    held.clear();
    QThread::msleep(300);
    // Once the connections are released, --check and a create succeed. This shows the manager kept
    // accepting after it ran out of files.
    EXPECT_EQ(mgr.run(QStringLiteral("qrs-svcmgr"), {QStringLiteral("--check")}).exitCode, 0);
    const ProcResult r = mgr.qrssc({QStringLiteral("create"), QStringLiteral("After"), QStringLiteral("binPath="),
                                    SvcMgrHarness::bin(QStringLiteral("qrs-testsvc"))});
    EXPECT_EQ(r.exitCode, 0) << show(r);
}

// The services' account holding all the connections it may have cannot keep
// a service of that account from signing on; its own next one is refused.
TEST_F(PrivilegeTest, AServicesOwnConnectionsCountApartFromItsAccounts)
{
    QString reason;
    const QString services = SvcMgrHarness::servicesAccount(&reason);
    // The test needs root to run a process as the services' account, and it is skipped otherwise.
    if (::geteuid() != 0 || services.isEmpty()) GTEST_SKIP() << root(reason).toStdString();
    const QString acct = QStringLiteral("RADIUS Accounting");
    mgr.setUdpPort(false, SvcMgrHarness::freeUdpPort());
    ASSERT_EQ(mgr.run(QStringLiteral("acctsvc"), {QStringLiteral("-install")}).exitCode, 0);
    // The script opens 40 connections as the services' account and prints "held" only after all of
    // them connect. It then keeps them open for 30 seconds.
    const QString hold = QStringLiteral(
        "import socket, sys, time\n"
        "held = []\n"
        "for _ in range(40):\n"
        "    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM); s.connect(sys.argv[1]); held.append(s)\n"
        "print('held', flush=True)\n"
        "time.sleep(30)\n");
    QProcess holder;
    holder.start(QStringLiteral("runuser"), {QStringLiteral("-u"), services, QStringLiteral("--"),
                                             QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), hold,
                                             mgr.socketPath()});
    // Reading "held" means every connect call returned, so the manager has seen the full batch.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    // The manager's log must record a refusal for that uid, found by polling for up to five
    // seconds.
    const QString refused = QStringLiteral("refused a connection from uid %1: too many connections").arg(uidOf(services));
    QElapsedTimer t;
    t.start();
    while (!mgr.readFile(QStringLiteral("svcmgr.log")).contains(refused) && t.elapsed() < 5000) QThread::msleep(25);
    ASSERT_TRUE(mgr.readFile(QStringLiteral("svcmgr.log")).contains(refused));

    const ProcResult r = mgr.qrssc({QStringLiteral("start"), acct});
    EXPECT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(mgr.waitForState(acct, Scm::Running));
    // The holder is killed instead of waiting out its 30-second sleep.
    holder.kill();
    holder.waitForFinished(5000);
}

TEST_F(PrivilegeTest, AConnectionHoldsNeitherHugeRequestsNorEndlessQueues)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Busy")));
    // A frame announced larger than any request ends the connection at once.
    QLocalSocket big;
    big.connectToServer(mgr.socketPath());
    ASSERT_TRUE(big.waitForConnected(2000));
    // A length header that announces more than any request is sent, followed by 1000 bytes. The
    // manager must close the connection.
    big.write(QByteArray("\x00\x10\x00\x00", 4) + QByteArray(1000, 'x'));
    big.waitForBytesWritten(1000);
    // The socket may already be unconnected by the time it is checked, or it must disconnect
    // within two seconds.
    EXPECT_TRUE(big.state() == QLocalSocket::UnconnectedState || big.waitForDisconnected(2000));

    // Pipelined requests whose replies are never read: the manager stops
    // reading from that connection instead of queueing them all.
    const auto rss = [&] { return procStatus(mgr.managerPid(), QStringLiteral("VmRSS")).section(QLatin1Char(' '), 0, 0).toLongLong(); };
    // VmRSS reads like "12345 kB". The first space-separated part gives 12345, the manager's
    // resident size in kB.
    const qint64 before = rss();
    QLocalSocket flood;
    flood.connectToServer(mgr.socketPath());
    ASSERT_TRUE(flood.waitForConnected(2000));
    // The service is opened once on this connection, so each queryStatus frame after it, which
    // carries no name, has a service to act on.
    flood.write(ScmFrame::encode(QJsonObject{{QStringLiteral("op"), QStringLiteral("openService")},
                                             {QStringLiteral("name"), QStringLiteral("Busy")},
                                             {QStringLiteral("access"), 4}}));
    const QByteArray query = ScmFrame::encode(QJsonObject{{QStringLiteral("op"), QStringLiteral("queryStatus")}});
    QByteArray many;
    // 200000 identical frames are built into one buffer and written at once, and their replies are
    // never read.
    for (int i = 0; i < 200000; ++i) many += query;
    flood.write(many);
    flood.waitForBytesWritten(3000);
    // The pause gives the manager time to process or refuse the flood before the checks below.
    QThread::msleep(500);
    // Others are still served, and the manager grew by far less than what was sent.
    EXPECT_EQ(mgr.qrssc({QStringLiteral("query"), QStringLiteral("Busy")}).exitCode, 0);
    // Growth must stay under 20 × 1024 kB, 20 MiB.
    EXPECT_LT(rss() - before, 20 * 1024) << "kB before " << before << ", after " << rss();
}

TEST(ScmLimits, AHalfSentRequestIsDroppedAfterAWhile)
{
    SvcMgrHarness mgr;
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    QLocalSocket s;
    s.connectToServer(mgr.socketPath());
    ASSERT_TRUE(s.waitForConnected(2000));
    // Ten bytes are sent: a 4-byte header and the first 6 bytes of a JSON body. The body is never
    // completed.
    s.write(QByteArray("\x00\x00\x00\x40{\"op\":", 10));  // and never the rest
    s.waitForBytesWritten(1000);
    // Disconnection within 20 seconds shows the manager drops a connection whose request stops
    // arriving.
    EXPECT_TRUE(s.waitForDisconnected(20000));
}

TEST(ScmLog, AFullLogMakesWayForANewOne)
{
    SvcMgrHarness mgr;
    const QString log = mgr.instanceDir() + QStringLiteral("/svcmgr.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old log is (4 << 20) + 1 = 4194305 'o' bytes plus a newline, 4194306 bytes in all.
        f.write(QByteArray((4 << 20) + 1, 'o') + '\n');
    }
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    // At start the full log is moved to svcmgr.log.1 whole, so it keeps exactly (4 << 20) + 2
    // bytes.
    EXPECT_EQ(QFileInfo(log + QStringLiteral(".1")).size(), (4 << 20) + 2);
    // The new log holds only this start's lines, including the listening line, and stays under
    // 4096 bytes.
    EXPECT_LT(QFileInfo(log).size(), 4096);
    EXPECT_TRUE(mgr.readFile(QStringLiteral("svcmgr.log")).contains(QStringLiteral("service manager listening")));
}

TEST_F(PrivilegeTest, TheManagersLogTakesNoForgedLinesAndIsPrivate)
{
    // The name embeds a newline and a timestamped line, followed by 30000 'y' characters. It tests
    // both line injection and length.
    const QString forged = QStringLiteral("x\n2026-01-01T00:00:00 uid 0 created service Evil") + QString(30000, QLatin1Char('y'));
    QLocalSocket s;
    s.connectToServer(mgr.socketPath());
    ASSERT_TRUE(s.waitForConnected(2000));
    // A sign-on with a guessed token is refused, and the manager writes the rejected name into its
    // log.
    s.write(ScmFrame::encode(QJsonObject{{QStringLiteral("op"), QStringLiteral("register")},
                                         {QStringLiteral("name"), forged},
                                         {QStringLiteral("token"), QStringLiteral("guess")}}));
    s.waitForBytesWritten(1000);
    // The test waits for the manager to close the connection before reading its log.
    s.waitForDisconnected(2000);
    const QString log = mgr.readFile(QStringLiteral("svcmgr.log"));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool escaped = false;
    for (const QString& line : lines) {
        // No line may begin with the embedded timestamp, so the newline never reached the log raw.
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01T00:00:00"))) << line.left(200).toStdString();
        // Every line stays under 2200 characters, although the name alone is over 30000.
        EXPECT_LT(line.size(), 2200);
        // The embedded newline must appear as the four characters \x0a inside the refusal line.
        escaped = escaped || line.contains(QStringLiteral("refused a sign-on for x\\x0a2026-01-01"));
    }
    EXPECT_TRUE(escaped) << log.left(500).toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(mgr.instanceDir() + QStringLiteral("/svcmgr.log")).constData(), &st), 0);
    // The log file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
