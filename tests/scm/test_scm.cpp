// The service manager process, its client library, qrssc and the two RADIUS
// service programs, all as real processes on a real socket.
#include "LastError.h"
#include "ManagerTest.h"
#include "ScmClient.h"
#include "ScmFrame.h"
#include "SvcMgrHarness.h"
#include "SystemMessages.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHostAddress>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// These are the display names the two programs register under, and qrssc and waitForState address
// the services by them.
const QString Auth = QStringLiteral("RADIUS Authentication");
const QString Acct = QStringLiteral("RADIUS Accounting");

using ScmTest = ManagerTest;

// Joins standard output and standard error so that a failed assertion shows everything the process
// printed.
std::string show(const ProcResult& r) { return (r.out + r.err).toStdString(); }

// The accounting service installed, started and running on a free UDP port.
void startAccountingOnFreePort(SvcMgrHarness& mgr, int* port)
{
    *port = SvcMgrHarness::freeUdpPort();
    // false selects the accounting service's UDP port, just as true selects the authentication
    // port in the tests below. It is set before the start so the service binds to it.
    mgr.setUdpPort(false, *port);
    // Callers wrap this helper in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here returns
    // only from the helper and not from the test.
    ASSERT_EQ(mgr.run(QStringLiteral("acctsvc"), {QStringLiteral("-install")}).exitCode, 0);
    ASSERT_EQ(mgr.qrssc({QStringLiteral("start"), Acct}).exitCode, 0);
    ASSERT_TRUE(mgr.waitForState(Acct, Scm::Running));
}
}  // namespace

// Each program registers itself with -install. qc must then show that program's own binary path,
// its display name and demand start, and a new registration must be Stopped.
TEST_F(ScmTest, InstallRegistersBothServicesWithTheirOwnPathAndDemandStart)
{
    // std::pair is deduced from the first element and the second braced pair converts to the same
    // type, so exe and name are bound for each program in turn.
    for (const auto& [exe, name] : {std::pair{QStringLiteral("authsvc"), Auth}, {QStringLiteral("acctsvc"), Acct}}) {
        const ProcResult r = mgr.run(exe, {QStringLiteral("-install")}, QString(), 4000);
        ASSERT_EQ(r.exitCode, 0) << show(r);
        const ProcResult qc = mgr.qrssc({QStringLiteral("qc"), name});
        ASSERT_EQ(qc.exitCode, 0) << show(qc);
        // The path must be exactly the harness binary for that exe and must end the line, so a
        // longer path that merely starts the same way cannot pass.
        EXPECT_TRUE(qc.out.contains(QStringLiteral("BINARY_PATH_NAME   : ") + SvcMgrHarness::bin(exe) + QLatin1Char('\n')))
            << show(qc);
        EXPECT_TRUE(qc.out.contains(QStringLiteral("DISPLAY_NAME       : ") + name + QLatin1Char('\n'))) << show(qc);
        EXPECT_TRUE(qc.out.contains(QStringLiteral("START_TYPE         : 3   DEMAND_START"))) << show(qc);
        EXPECT_EQ(mgr.status(name).currentState, Scm::Stopped);
        // Installing again leaves the registration alone and is not an error.
        EXPECT_EQ(mgr.run(exe, {QStringLiteral("-install")}).exitCode, 0);
    }
    // Removing the accounting service unregisters it, so a later query cannot open it and qrssc
    // reports 1060 on standard error with a non-zero exit.
    const ProcResult removed = mgr.run(QStringLiteral("acctsvc"), {QStringLiteral("-remove")});
    EXPECT_EQ(removed.exitCode, 0) << show(removed);
    const ProcResult q = mgr.qrssc({QStringLiteral("query"), Acct});
    EXPECT_NE(q.exitCode, 0);
    EXPECT_TRUE(q.err.contains(QStringLiteral("OpenService FAILED 1060"))) << show(q);
}

TEST_F(ScmTest, ServiceStartsRunsAnswersInterrogateAndStopsWithExitCodeZero)
{
    // A free port keeps the start from failing because the port is already taken.
    mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    ProcResult r = mgr.qrssc({QStringLiteral("start"), Auth});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    Scm::ServiceStatus s;
    // If the wait fails, s holds the last status read, and its current state is printed.
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running, 10000, &s)) << s.currentState;
    // Masking with AcceptStop checks that one bit, whatever other controls the service also
    // accepts.
    EXPECT_EQ(s.controlsAccepted & Scm::AcceptStop, Scm::AcceptStop);

    // interrogate asks the running service for its status, and the printed line must show state 4,
    // RUNNING.
    r = mgr.qrssc({QStringLiteral("interrogate"), Auth});
    EXPECT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("STATE              : 4  RUNNING"))) << show(r);

    r = mgr.qrssc({QStringLiteral("start"), Auth});
    // A second start of a running service is refused with 1056. qrssc exits with the error code
    // modulo 256, here 1056 % 256 = 32, because an exit status holds only one byte.
    EXPECT_EQ(r.exitCode, 1056 % 256);
    EXPECT_TRUE(r.err.contains(QStringLiteral("StartService FAILED 1056:\n\n") + SystemMessages::trimmedText(1056)))
        << show(r);

    // stop returns as soon as the control is taken, so it prints STOP_PENDING, and the Stopped
    // state is awaited separately.
    r = mgr.qrssc({QStringLiteral("stop"), Auth});
    EXPECT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("STATE              : 3  STOP_PENDING"))) << show(r);
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Stopped, 10000, &s));
    // A clean stop leaves both the platform exit code and the service-specific exit code at zero.
    EXPECT_EQ(s.win32ExitCode, 0u);
    EXPECT_EQ(s.serviceSpecificExitCode, 0u);
    EXPECT_TRUE(mgr.readFile(QStringLiteral("authsvc.log")).contains(QStringLiteral("RADIUS Authentication stopped")));

    // Stopping a service that is already stopped fails with 1062.
    r = mgr.qrssc({QStringLiteral("stop"), Auth});
    EXPECT_TRUE(r.err.contains(QStringLiteral("ControlService FAILED 1062"))) << show(r);
}

TEST_F(ScmTest, ServiceLogsAndDropsADatagram)
{
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(startAccountingOnFreePort(mgr, &port));
    // The datagram below is four header bytes followed by 16 bytes of 'x', 20 bytes in all, and
    // the log line awaited names code 2.
    QUdpSocket u;
    // An Access-Accept is nothing the accounting service takes.
    u.writeDatagram(QByteArray("\x02\x01\x00\x14", 4) + QByteArray(16, 'x'), QHostAddress::LocalHost, quint16(port));
    bool seen = false;
    // The datagram is handled in another process, so the log is polled every 25 ms for up to 200
    // rounds, about 5 s.
    for (int i = 0; i < 200 && !seen; ++i) {
        QThread::msleep(25);
        seen = mgr.readFile(QStringLiteral("acctsvc.log")).contains(QStringLiteral("packet of code 2 from 127.0.0.1"));
    }
    EXPECT_TRUE(seen) << mgr.readFile(QStringLiteral("acctsvc.log")).toStdString();
    // No thread count is set in this test, and the start line must report the helper's port and 1
    // thread.
    EXPECT_TRUE(mgr.readFile(QStringLiteral("acctsvc.log"))
                    .contains(QStringLiteral("started on UDP port %1 with 1 thread(s)").arg(port)));
}

TEST_F(ScmTest, AFloodOfDatagramsIsCountedNotLoggedOneByOne)
{
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(startAccountingOnFreePort(mgr, &port));
    QUdpSocket u;
    // This is the same 20-byte packet as above, which the accounting service does not take.
    const QByteArray packet = QByteArray("\x02\x01\x00\x14", 4) + QByteArray(16, 'x');
    // This text must appear in the log once 1000 datagrams have been counted.
    const QString summary = QStringLiteral("(1000 so far)");
    bool seen = false;
    // Paced and resent until counted, so a datagram the kernel drops cannot fail the test.
    for (int round = 0; round < 20 && !seen; ++round) {
        // One round sends 1000 datagrams and sleeps 1 ms after every 20th (i = 19, 39, ...). That
        // gives 50 pauses per round instead of a single burst.
        for (int i = 0; i < 1000; ++i) {
            u.writeDatagram(packet, QHostAddress::LocalHost, quint16(port));
            if (i % 20 == 19) QThread::msleep(1);
        }
        // After each round the log is polled up to 40 times at 25 ms, about 1 s, before the next
        // round starts; there are at most 20 rounds.
        for (int i = 0; i < 40 && !seen; ++i) {
            QThread::msleep(25);
            seen = mgr.readFile(QStringLiteral("acctsvc.log")).contains(summary);
        }
    }
    const QString log = mgr.readFile(QStringLiteral("acctsvc.log"));
    EXPECT_TRUE(seen) << log.toStdString();
    // However many datagrams were sent, only one line for a single datagram may appear, and the
    // rest show only in the count.
    EXPECT_EQ(log.count(QStringLiteral("not an Accounting-Request\n")), 1) << log.toStdString();
}

TEST_F(ScmTest, PortAlreadyTakenStopsTheServiceWithAReasonInItsLog)
{
    // Binding to port 0 takes a free port from the system. holder keeps that port for the whole
    // test, so the service cannot bind to it.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    mgr.setUdpPort(true, holder.localPort());
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    // The result of the start itself is not checked, because the failure is judged from the status
    // the service ends with.
    mgr.qrssc({QStringLiteral("start"), Auth});
    Scm::ServiceStatus s;
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Stopped, 10000, &s));
    EXPECT_EQ(s.win32ExitCode, SysErr::ServiceSpecificError);
    // The service-specific code is 10048, and the log must name the port it could not use.
    EXPECT_EQ(s.serviceSpecificExitCode, 10048u);
    const QString log = mgr.readFile(QStringLiteral("authsvc.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot use UDP port %1").arg(holder.localPort()))) << log.toStdString();
}

TEST_F(ScmTest, ServiceThatDiesIsShownStoppedWithItsExitStatus)
{
    // The harness's test program is given --exit 7 as its arguments.
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Dies"), {QStringLiteral("--exit"), QStringLiteral("7")}));
    ASSERT_EQ(mgr.qrssc({QStringLiteral("start"), QStringLiteral("Dies")}).exitCode, 0);
    Scm::ServiceStatus s;
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("Dies"), Scm::Stopped, 10000, &s));
    // A process that ends on its own is shown as ProcessAborted, and its exit status 7 becomes the
    // service-specific code.
    EXPECT_EQ(s.win32ExitCode, SysErr::ProcessAborted);
    EXPECT_EQ(s.serviceSpecificExitCode, 7u);
}

// A program that fails before it has a log says why on standard error: the
// manager keeps it, one escaped line each, up to its bounds, then the exit.
TEST_F(ScmTest, WhatAProgramWritesToStandardErrorIsLoggedEscapedAndBounded)
{
    // With --stderr 120 the start fails with 1067, and the checks below pin what the manager kept
    // of the program's standard error.
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Noisy"), {QStringLiteral("--stderr"), QStringLiteral("120")}));
    const ProcResult r = mgr.qrssc({QStringLiteral("start"), QStringLiteral("Noisy")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("StartService FAILED 1067:"))) << show(r);
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("Noisy"), Scm::Stopped));
    const QString log = mgr.readFile(QStringLiteral("svcmgr.log"));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An overlong line is cut to 1024 characters and marked with "...".
    EXPECT_TRUE(log.contains(QStringLiteral("Noisy wrote: %1...\n").arg(QString(1024, QLatin1Char('x')))))
        << log.toStdString();
    // The escape character is logged as the four characters \x1b, so no raw ESC reaches the log.
    EXPECT_TRUE(log.contains(QStringLiteral("Noisy wrote: noise 1 \\x1b[2J\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Noisy wrote: noise 99 \\x1b[2J\n"))) << log.toStdString();
    // Logged lines stop before "noise 100", and the dropped lines appear as one summary line that
    // counts 21.
    EXPECT_FALSE(log.contains(QStringLiteral("noise 100"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QChar(0x1b)));
    EXPECT_TRUE(log.contains(QStringLiteral("Noisy wrote: (21 further line(s) of standard error not logged)")))
        << log.toStdString();
    // No line in the log, prefix included, reaches 2200 characters.
    for (const QString& line : lines) EXPECT_LT(line.size(), 2200);
    // The exit comes after what the program wrote, with its code.
    const int ended = log.indexOf(QStringLiteral("Noisy ended (exit 5), exit code 1067/5"));
    EXPECT_GT(ended, log.indexOf(QStringLiteral("further line(s) of standard error"))) << log.toStdString();
}

TEST_F(ScmTest, OnlyAProgramOfTheProgramDirectoryBecomesAService)
{
    // The allowed directory is the canonical directory of the manager's binary, and the error
    // message names that same path.
    const QString dir = QFileInfo(SvcMgrHarness::bin(QStringLiteral("qrs-svcmgr"))).canonicalPath();
    const QString link = mgr.instanceDir() + QStringLiteral("/link-to-testsvc");
    // The symbolic link lives in the instance directory, outside the allowed one, and points at
    // the test program. It is used after the refused cases.
    ASSERT_TRUE(QFile::link(SvcMgrHarness::bin(QStringLiteral("qrs-testsvc")), link));
    struct Case {
        QString binPath;
        QString why;
    };
    // Each entry must be refused with 87 and its reason: a missing file outside or inside the
    // directory, a command line with arguments, a relative name, and the directory itself.
    const QList<Case> cases = {
        {mgr.instanceDir() + QStringLiteral("/missing-program"), QStringLiteral("does not exist")},
        {dir + QStringLiteral("/missing-program"), QStringLiteral("does not exist")},
        {QStringLiteral("/bin/sh -c id"), QStringLiteral("/bin/sh lies elsewhere")},
        {QStringLiteral("qrs-testsvc"), QStringLiteral("is not an absolute path")},
        {dir, QStringLiteral("lies elsewhere")},
    };
    for (const Case& c : cases) {
        // Every attempt uses the name Ghost. Each one fails, so none of them takes the name from
        // the next.
        const ProcResult r = mgr.qrssc({QStringLiteral("create"), QStringLiteral("Ghost"), QStringLiteral("binPath="), c.binPath});
        EXPECT_TRUE(r.err.contains(QStringLiteral("CreateService FAILED 87:"))) << show(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("The program must be an executable in %1: ").arg(dir))) << show(r);
        EXPECT_TRUE(r.err.contains(c.why)) << c.binPath.toStdString() << ": " << show(r);
    }
    // A link in another place counts as the program it names.
    ProcResult r = mgr.qrssc({QStringLiteral("create"), QStringLiteral("Linked"), QStringLiteral("binPath="), link});
    EXPECT_EQ(r.exitCode, 0) << show(r);
    // Changing an existing service's program to one outside the directory is refused the same way,
    // with 87.
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Moved")));
    r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Moved"), QStringLiteral("binPath="), QStringLiteral("/bin/sh")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("ChangeServiceConfig FAILED 87:"))) << show(r);
}

TEST_F(ScmTest, StartTypeChangesAloneAndAutomaticServicesStartWithTheManager)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Auto")));
    const QString before = mgr.qrssc({QStringLiteral("qc"), QStringLiteral("Auto")}).out;
    ProcResult r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Auto"), QStringLiteral("start="),
                              QStringLiteral("auto")});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    QString after = mgr.qrssc({QStringLiteral("qc"), QStringLiteral("Auto")}).out;
    // The whole qc output is compared, so changing the start type must alter that one line and
    // nothing else.
    EXPECT_EQ(after, QString(before).replace(QStringLiteral("3   DEMAND_START"), QStringLiteral("2   AUTO_START")));

    // The manager is restarted, and it must start the automatic service with no start command.
    mgr.stop();
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    EXPECT_TRUE(mgr.waitForState(QStringLiteral("Auto"), Scm::Running));

    // boot is not taken as a start type, and qrssc exits with 2.
    r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Auto"), QStringLiteral("start="), QStringLiteral("boot")});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(ScmTest, DeletingARunningServiceRemovesItOnceItStops)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Going")));
    ASSERT_EQ(mgr.qrssc({QStringLiteral("start"), QStringLiteral("Going")}).exitCode, 0);
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("Going"), Scm::Running));
    // A handle opened before the deletion can still stop it.
    ScHandle* m = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    ScHandle* h = ScmClient::openService(m, QStringLiteral("Going"), AccessRights::ServiceStop);
    ASSERT_TRUE(h);
    // Deleting a running service does not free its name while the service runs: both create and
    // open then fail with 1072.
    ASSERT_EQ(mgr.qrssc({QStringLiteral("delete"), QStringLiteral("Going")}).exitCode, 0);
    ProcResult r = mgr.qrssc({QStringLiteral("create"), QStringLiteral("Going"), QStringLiteral("binPath="),
                              SvcMgrHarness::bin(QStringLiteral("qrs-testsvc"))});
    EXPECT_TRUE(r.err.contains(QStringLiteral("CreateService FAILED 1072"))) << show(r);
    r = mgr.qrssc({QStringLiteral("query"), QStringLiteral("Going")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("OpenService FAILED 1072"))) << show(r);

    Scm::ServiceStatus s;
    // The handle opened before the deletion can still stop the service.
    EXPECT_TRUE(ScmClient::controlService(h, Scm::ControlStop, &s));
    ScmClient::closeServiceHandle(h);
    ScmClient::closeServiceHandle(m);
    bool gone = false;
    // The query is polled every 25 ms for up to 5 s until it no longer finds the name and fails
    // with 1060.
    for (int i = 0; i < 200 && !gone; ++i) {
        QThread::msleep(25);
        gone = mgr.qrssc({QStringLiteral("query"), QStringLiteral("Going")}).err.contains(
            QStringLiteral("OpenService FAILED 1060"));
    }
    EXPECT_TRUE(gone);
}

TEST_F(ScmTest, ClientErrorsCarryThePlatformCodes)
{
    struct Case {
        QStringList args;
        QString expected;
    };
    const QString testsvc = SvcMgrHarness::bin(QStringLiteral("qrs-testsvc"));
    // The cases run in order and share state: the third one creates Twice, which the later ones
    // need. TWICE differs only in case and still collides with 1073, and a new service whose
    // display name is Twice fails with 1078.
    const QList<Case> cases = {
        {{QStringLiteral("query"), QStringLiteral("No Such Service")}, QStringLiteral("OpenService FAILED 1060:")},
        {{QStringLiteral("query"), QStringLiteral("bad/name")}, QStringLiteral("OpenService FAILED 87:")},
        {{QStringLiteral("create"), QStringLiteral("Twice"), QStringLiteral("binPath="), testsvc},
         QString()},
        {{QStringLiteral("create"), QStringLiteral("TWICE"), QStringLiteral("binPath="), testsvc},
         QStringLiteral("CreateService FAILED 1073:")},
        {{QStringLiteral("create"), QStringLiteral("Other"), QStringLiteral("binPath="), testsvc,
          QStringLiteral("DisplayName="), QStringLiteral("Twice")},
         QStringLiteral("CreateService FAILED 1078:")},
        {{QStringLiteral("interrogate"), QStringLiteral("Twice")}, QStringLiteral("ControlService FAILED 1062:")},
        {{QStringLiteral("sdset"), QStringLiteral("Twice"), QStringLiteral("A;no-such-account-xyz;ALL")},
         QStringLiteral("no account \"no-such-account-xyz\"")},
        {{QStringLiteral("sdset"), QStringLiteral("Twice"), QStringLiteral("X;Everyone;ALL")},
         QStringLiteral("the type is A (allow) or D (deny)")},
        {{QStringLiteral("frobnicate"), QStringLiteral("Twice")}, QStringLiteral("unknown command")},
    };
    for (const Case& c : cases) {
        const ProcResult r = mgr.qrssc(c.args);
        // An empty expectation marks a step that must succeed.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << show(r);
        } else {
            EXPECT_NE(r.exitCode, 0) << c.args.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(r.err.contains(c.expected)) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << show(r);
        }
    }
}

// Whoever may change the configuration must not make qrssc or the console
// print line breaks or terminal escapes.
TEST_F(ScmTest, DisplayNamesHoldNoControlCharacters)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Named")));
    const QString testsvc = SvcMgrHarness::bin(QStringLiteral("qrs-testsvc"));
    struct Case {
        const char* label;
        QString name;
        bool accepted;
    };
    // Tab, DEL, the C1 control U+009B and U+2028 are refused just like line breaks and escape,
    // while accented letters are allowed.
    const QList<Case> cases = {
        {"plain", QStringLiteral("A Plain Name"), true},
        {"accented", QStringLiteral("Dienst f\u00fcr \u00c9t\u00e9"), true},
        {"line break", QStringLiteral("Two\nLines"), false},
        {"carriage return", QStringLiteral("Back\rOver"), false},
        {"escape", QStringLiteral("Clear\x1b[2J"), false},
        {"tab", QStringLiteral("Tab\there"), false},
        {"delete", QStringLiteral("Del\x7f"), false},
        {"C1 control", QStringLiteral("Csi\u009b2J"), false},
        {"line separator", QStringLiteral("Line\u2028Sep"), false},
    };
    // Numbers the created services, so each create uses a new key name whether or not earlier
    // attempts succeeded.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same name is tried on an existing service through config and on a new service
        // through create.
        ProcResult r = mgr.qrssc({QStringLiteral("config"), QStringLiteral("Named"), QStringLiteral("DisplayName="), c.name});
        EXPECT_EQ(r.exitCode == 0, c.accepted) << show(r);
        if (!c.accepted) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("ChangeServiceConfig FAILED 87:"))) << show(r);
        }
        // The suffix " too" keeps the new display name distinct from the one just given to Named,
        // so an accepted case does not fail as a duplicate display name.
        r = mgr.qrssc({QStringLiteral("create"), QStringLiteral("Created%1").arg(++n), QStringLiteral("binPath="), testsvc,
                       QStringLiteral("DisplayName="), c.name + QStringLiteral(" too")});
        EXPECT_EQ(r.exitCode == 0, c.accepted) << show(r);
        if (!c.accepted) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("CreateService FAILED 87:"))) << show(r);
        }
    }
    // Refused names leave the display name as it was, so Named keeps the last accepted name, the
    // accented one.
    EXPECT_TRUE(mgr.qrssc({QStringLiteral("qc"), QStringLiteral("Named")})
                    .out.contains(QStringLiteral("DISPLAY_NAME       : Dienst f\u00fcr \u00c9t\u00e9\n")));
}

TEST_F(ScmTest, SdsetReplacesTheListAndSdshowPrintsItBack)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Acl")));
    // A new service starts with two entries: full access for Administrators and a narrower mask
    // for Everyone.
    EXPECT_EQ(mgr.qrssc({QStringLiteral("sdshow"), QStringLiteral("Acl")}).out,
              QStringLiteral("A;Administrators;0xF01FF\nA;Everyone;0x2008D\n"));
    // One argument may carry several entries separated by a newline, and all the arguments
    // together replace the whole list.
    ProcResult r = mgr.qrssc({QStringLiteral("sdset"), QStringLiteral("Acl"), QStringLiteral("D;daemon;0x20"),
                              QStringLiteral("A;Administrators;ALL\nA;Everyone;READ"), QStringLiteral("A;root;0x10")});
    ASSERT_EQ(r.exitCode, 0) << show(r);
    // Entries keep their argument order, and ALL and READ are printed as the same masks as in the
    // default list, 0xF01FF and 0x2008D.
    EXPECT_EQ(mgr.qrssc({QStringLiteral("sdshow"), QStringLiteral("Acl")}).out,
              QStringLiteral("D;daemon;0x20\nA;Administrators;0xF01FF\nA;Everyone;0x2008D\nA;root;0x10\n"));
    // Kept across a restart of the manager.
    mgr.stop();
    QString error;
    ASSERT_TRUE(mgr.start(&error));
    // Only the first entry is checked after the restart.
    EXPECT_TRUE(mgr.qrssc({QStringLiteral("sdshow"), QStringLiteral("Acl")}).out.startsWith(QStringLiteral("D;daemon;0x20\n")));
}

TEST_F(ScmTest, ManagerSurvivesGarbageAndRefusesAForgedSignOn)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Victim")));
    // Each payload goes on its own connection: an absurd length, a body that is not JSON, JSON
    // with wrong types, an operation sent without a handle, and a sign-on with a guessed token.
    const QList<QByteArray> junk = {
        QByteArray("\xff\xff\xff\xff", 4),                              // absurd length
        QByteArray("\x00\x00\x00\x05hello", 9),                         // not JSON
        ScmFrame::encode(QJsonObject{{QStringLiteral("op"), 42}}),      // wrong types
        ScmFrame::encode(QJsonObject{{QStringLiteral("op"), QStringLiteral("queryStatus")}}),  // no handle yet
        ScmFrame::encode(QJsonObject{{QStringLiteral("op"), QStringLiteral("register")},
                                     {QStringLiteral("name"), QStringLiteral("Victim")},
                                     {QStringLiteral("token"), QStringLiteral("guess")}}),
    };
    for (const QByteArray& bytes : junk) {
        // The socket writes its payload, waits briefly for any reply, and is destroyed at the end
        // of each iteration, which closes the connection.
        QLocalSocket s;
        s.connectToServer(mgr.socketPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(bytes);
        s.waitForBytesWritten(1000);
        s.waitForReadyRead(300);
    }
    // Starting then signs on the real program only, and the manager still answers.
    ASSERT_EQ(mgr.qrssc({QStringLiteral("start"), QStringLiteral("Victim")}).exitCode, 0);
    EXPECT_TRUE(mgr.waitForState(QStringLiteral("Victim"), Scm::Running));
    // The forged register attempt must show in the manager's log as refused.
    EXPECT_TRUE(mgr.readFile(QStringLiteral("svcmgr.log")).contains(QStringLiteral("refused a sign-on for Victim")));
}

TEST(ScmManagerStartup, DamagedDatabaseIsReportedAndLeftAlone)
{
    // The harness is not started yet, so the damaged file is in place before the manager first
    // reads it.
    SvcMgrHarness mgr;
    const QString file = mgr.instanceDir() + QStringLiteral("/services.json");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    QString error;
    // The start must fail and name the damaged file, and the file must still hold exactly what was
    // written.
    EXPECT_FALSE(mgr.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("services.json is damaged"))) << error.toStdString();
    EXPECT_EQ(mgr.readFile(QStringLiteral("services.json")), QStringLiteral("{ not json"));
}

TEST(ScmManagerStartup, ClientSaysClearlyWhenNoManagerRuns)
{
    SvcMgrHarness mgr;  // never started
    // With no manager running, the client returns a null handle and sets the last error.
    EXPECT_EQ(ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect), nullptr);
    EXPECT_EQ(LastError::get(), SysErr::RpcServerUnavailable);
    EXPECT_TRUE(ScmClient::lastErrorDetail().startsWith(
        QStringLiteral("The service manager is not running (socket %1").arg(mgr.socketPath())));
    const ProcResult r = mgr.qrssc({QStringLiteral("query"), Auth});
    // qrssc's exit status is that same error modulo 256.
    EXPECT_EQ(r.exitCode, int(SysErr::RpcServerUnavailable % 256));
    EXPECT_TRUE(r.err.contains(QStringLiteral("The service manager is not running"))) << show(r);
}

TEST(ScmManagerStartup, StartScriptIsIdempotent)
{
    SvcMgrHarness mgr;
    const QString script = TestEnv::sourceDir() + QStringLiteral("/scripts/start-svcmgr.sh");
    // The start script runs twice with the binary directory, and the second run, with a manager
    // already up, must also exit 0.
    for (int i = 0; i < 2; ++i) {
        QProcess p;
        p.start(script, {TestEnv::binDir()});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    // --check must succeed against the manager that the script started.
    EXPECT_EQ(mgr.run(QStringLiteral("qrs-svcmgr"), {QStringLiteral("--check")}).exitCode, 0);
    // The running manager's pid is in its lock file; it is not our child.
    QFile lock(mgr.socketPath() + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    // The lock file holds the pid as text, and trimmed drops the whitespace around it before the
    // number is read.
    const qint64 managerPid = lock.readAll().trimmed().toLongLong();
    ASSERT_GT(managerPid, 1);
    // The manager is not this process's child, so it is sent SIGTERM directly.
    EXPECT_EQ(::kill(pid_t(managerPid), SIGTERM), 0);
    // kill with signal 0 only tests whether the process exists. Polling every 25 ms for up to 400
    // rounds waits up to 10 s for the manager to end.
    for (int i = 0; i < 400 && ::kill(pid_t(managerPid), 0) == 0; ++i) QThread::msleep(25);
}
