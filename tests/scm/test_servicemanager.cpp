// TServiceManager against a real service manager and real service programs;
// its own waits run on a ManualClock where the test must control time.
#include "Clock.h"
#include "ESecObjError.h"
#include "ManagerTest.h"
#include "ScmClient.h"
#include "EServiceMgrError.h"
#include "SvcMgrHarness.h"
#include "SystemMessages.h"
#include "TServiceManager.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {
// Display name of the service that `authsvc -install` creates; the tests open it by this name, so
// it is also the name the manager files it under.
const QString Auth = QStringLiteral("RADIUS Authentication");

// The harness `mgr` that every test here uses to install programs, run the command-line client and
// read manager state comes from ManagerTest.
class ServiceManagerTest : public ManagerTest {
protected:
    // A test installs a ManualClock that lives on its own stack, so the global instance is cleared
    // here before that clock is destroyed.
    void TearDown() override { Clock::setInstance(nullptr); }

    // A test service with the given stop behaviour, started and running.
    std::unique_ptr<TServiceManager> running(const QString& name, const QString& option)
    {
        // Each failure is reported with ADD_FAILURE and a null return, so callers must ASSERT_TRUE
        // on the result before dereferencing it.
        QString error;
        if (!mgr.installTestService(name, {option}, &error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        auto s = std::make_unique<TServiceManager>(name);
        // Start returns without waiting, so the harness polls the manager until the service
        // reports Running.
        s->Start();
        if (!mgr.waitForState(name, Scm::Running)) {
            ADD_FAILURE() << name.toStdString() << " did not run";
            return nullptr;
        }
        return s;
    }

    // Runs f, expecting an EServiceMgrError (or, with security, ESecObjError).
    template <class E, class F>
    static std::unique_ptr<E> raised(F f)
    {
        // Only exceptions of type E are caught and copied out; any other type propagates to gtest,
        // and a normal return of f gives null.
        try {
            f();
        } catch (const E& e) {
            return std::make_unique<E>(e);
        }
        return nullptr;
    }
};

// Text for gtest failure output that also copes with a missing exception.
std::string msg(const std::unique_ptr<EServiceMgrError>& e) { return e ? e->message().toStdString() : "no error"; }
}  // namespace

// Only the values 1 to 7 have their own names; 0, 8 and the largest quint32 all fall back to
// "State Unknown".
TEST(ServiceManagerNames, StateNamesAndUnknownStates)
{
    const QList<std::pair<quint32, QString>> table = {
        {0, QStringLiteral("State Unknown")},   {1, QStringLiteral("Stopped")},
        {2, QStringLiteral("Start Pending")},   {3, QStringLiteral("Stop Pending")},
        {4, QStringLiteral("Running")},         {5, QStringLiteral("Continue Pending")},
        {6, QStringLiteral("Pause Pending")},   {7, QStringLiteral("Paused")},
        {8, QStringLiteral("State Unknown")},   {0xFFFFFFFF, QStringLiteral("State Unknown")},
    };
    for (const auto& [state, name] : table) EXPECT_EQ(TServiceManager::StateName(state), name) << state;
}

TEST(ServiceManagerOpen, NoManagerRunningGivesAClearError)
{
    // The harness exists, so its socket path is known, but no manager listens on it; the
    // TServiceManager constructor itself must throw.
    SvcMgrHarness mgr;  // not started
    std::unique_ptr<EServiceMgrError> e;
    try {
        TServiceManager s(Auth);
    } catch (const EServiceMgrError& x) {
        e = std::make_unique<EServiceMgrError>(x);
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ErrorCode, SysErr::RpcServerUnavailable);
    // The message names the socket the client tried, so a maintainer can see which instance was
    // meant.
    EXPECT_TRUE(e->message().startsWith(QStringLiteral(
        "Error Openning Service Manager: The service manager is not running (socket %1").arg(mgr.socketPath())))
        << msg(e);
    // The suffix is the error code in hexadecimal, the same form as " (0x424)" for 1060 below.
    EXPECT_TRUE(e->message().endsWith(QStringLiteral(" (0x6ba)"))) << msg(e);
}

TEST_F(ServiceManagerTest, UnknownServiceGives1060WithTheSystemText)
{
    // Opening a service that is not installed fails in the constructor, not on a later call.
    auto e = raised<EServiceMgrError>([] { TServiceManager s(QStringLiteral("No Such Service")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ErrorCode, 1060u);
    // The middle of the message is the system's text for 1060 with its trailing whitespace
    // trimmed, and 1060 is 0x424.
    EXPECT_EQ(e->message(), QStringLiteral("Error Openning Service ") + SystemMessages::trimmedText(1060)
                                + QStringLiteral(" (0x424)"));
}

TEST_F(ServiceManagerTest, OpenStartPollStopAndStartTypeRoundTrip)
{
    mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
    // The service program installs itself and must exit with 0 before the constructor can find it.
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    // The constructor reads both the configuration and the status, so every field checked below is
    // filled without another call.
    TServiceManager s(Auth);
    EXPECT_EQ(s.StateName(), QStringLiteral("Stopped"));
    EXPECT_EQ(s.DisplayName, Auth);
    EXPECT_EQ(s.BinaryPathName, SvcMgrHarness::bin(QStringLiteral("authsvc")));
    EXPECT_EQ(s.StartType, Scm::DemandStart);
    EXPECT_EQ(s.ServiceType, Scm::ServiceWin32OwnProcess);
    EXPECT_TRUE(s.Dependencies.isEmpty());

    // Only the start type changes, in the object and in the manager.
    const QString before = mgr.qrssc({QStringLiteral("qc"), Auth}).out;
    s.SetStartType(Scm::AutoStart);
    EXPECT_EQ(s.StartType, Scm::AutoStart);
    EXPECT_EQ(s.BinaryPathName, SvcMgrHarness::bin(QStringLiteral("authsvc")));
    EXPECT_EQ(s.ServiceType, Scm::ServiceWin32OwnProcess);
    EXPECT_EQ(s.ErrorControl, Scm::ErrorNormal);
    EXPECT_EQ(s.ServiceStartName, QStringLiteral("LocalSystem"));
    EXPECT_EQ(mgr.qrssc({QStringLiteral("qc"), Auth}).out,
              QString(before).replace(QStringLiteral("3   DEMAND_START"), QStringLiteral("2   AUTO_START")));
    s.SetStartType(Scm::DemandStart);
    // Restoring DemandStart must give back exactly the saved output, so SetStartType writes no
    // other setting.
    EXPECT_EQ(mgr.qrssc({QStringLiteral("qc"), Auth}).out, before);
    // The object takes start type 1 without checking it; the manager refuses it with 87, which
    // comes back as an EServiceMgrError.
    auto bad = raised<EServiceMgrError>([&] { s.SetStartType(1); });
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->ErrorCode, 87u);
    EXPECT_TRUE(bad->message().startsWith(QStringLiteral("Error Changing Service Config "))) << msg(bad);

    // The callers' pattern: start, sleep, poll; stop waits itself.
    s.Start();
    // At most 200 polls of 25 ms each, about 5 s. State changes only when QueryStatus refreshes
    // it, so the loop must call it.
    for (int i = 0; i < 200 && s.State() != Scm::Running; ++i) {
        QThread::msleep(25);
        s.QueryStatus();
    }
    EXPECT_EQ(s.StateName(), QStringLiteral("Running"));
    // Starting a service that is already running fails with 1056 instead of being ignored.
    auto again = raised<EServiceMgrError>([&] { s.Start(); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ErrorCode, 1056u);
    EXPECT_TRUE(again->message().startsWith(QStringLiteral("Error Starting Service "))) << msg(again);

    // Unlike Start, Stop waits for the service to reach Stopped before returning, so no polling is
    // needed here.
    s.Stop();
    EXPECT_EQ(s.StateName(), QStringLiteral("Stopped"));
    EXPECT_EQ(s.Status.win32ExitCode, 0u);
    // A second Stop fails with 1062 because the service is no longer running.
    auto notRunning = raised<EServiceMgrError>([&] { s.Stop(); });
    ASSERT_TRUE(notRunning);
    EXPECT_EQ(notRunning->ErrorCode, 1062u);
    EXPECT_TRUE(notRunning->message().startsWith(QStringLiteral("Error stopping service "))) << msg(notRunning);
}

TEST_F(ServiceManagerTest, StopGivesUpWhenTheServiceIgnoresIt)
{
    auto svc = running(QStringLiteral("Deaf"), QStringLiteral("--ignore-stop"));
    ASSERT_TRUE(svc);
    TServiceManager& s = *svc;
    // The clock is installed only after running() has seen the service run, so only the waits
    // inside Stop are simulated.
    ManualClock clock;
    Clock::setInstance(&clock);
    auto e = raised<EServiceMgrError>([&] { s.Stop(); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->message().startsWith(QStringLiteral("Error stopping service "))) << msg(e);
    EXPECT_EQ(e->ErrorCode, SysErr::ServiceRequestTimeout);
    // Stop gives up with a timeout error and the simulated sleeps stay within StopTimeoutMs; the
    // object's state stays at Running.
    EXPECT_LE(clock.totalSlept(), TServiceManager::StopTimeoutMs);
    EXPECT_EQ(s.StateName(), QStringLiteral("Running"));
}

TEST_F(ServiceManagerTest, StopLeavesTheWaitAfterTheFirstPollWhenTheCheckPointStaysPut)
{
    // This service goes to stop pending at check point 1 with a 500 ms wait hint and stays there.
    auto svc = running(QStringLiteral("Stuck"), QStringLiteral("--stuck-stop"));
    ASSERT_TRUE(svc);
    TServiceManager& s = *svc;
    ManualClock clock;
    int sleeps = 0;
    // Each simulated sleep is counted so the test can check how many waits Stop made.
    clock.onSleep = [&](int) { ++sleeps; };
    Clock::setInstance(&clock);
    auto e = raised<EServiceMgrError>([&] { s.Stop(); });
    ASSERT_TRUE(e);
    // A single sleep shows that Stop ends the wait as soon as one poll finds the check point
    // unchanged, long before StopTimeoutMs.
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(clock.totalSlept(), 500);  // the service's wait hint, once
    EXPECT_EQ(s.StateName(), QStringLiteral("Stop Pending"));
    // The status the object last read stays at Stop Pending with check point 1, the service's last
    // report.
    EXPECT_EQ(s.Status.checkPoint, 1u);
}

TEST_F(ServiceManagerTest, StopWaitsAtMostTenSecondsWhileTheCheckPointAdvances)
{
    // This service advances its check point every 100 ms with a 1000 ms wait hint and never
    // reaches Stopped.
    auto svc = running(QStringLiteral("Slow"), QStringLiteral("--slow-stop"));
    ASSERT_TRUE(svc);
    TServiceManager& s = *svc;
    ManualClock clock;
    // Each pretend wait lasts, in real time, until the service's check point has moved on.
    clock.onSleep = [&](int) {
        for (int i = 0; i < 400 && mgr.status(QStringLiteral("Slow")).checkPoint == s.Status.checkPoint; ++i)
            QThread::msleep(10);
    };
    Clock::setInstance(&clock);
    auto e = raised<EServiceMgrError>([&] { s.Stop(); });
    ASSERT_TRUE(e);
    // Stop stops only after the simulated total reaches StopTimeoutMs, and the total may pass it
    // by less than 1000 ms, the service's wait hint.
    EXPECT_GE(clock.totalSlept(), TServiceManager::StopTimeoutMs);
    EXPECT_LT(clock.totalSlept(), TServiceManager::StopTimeoutMs + 1000);
    EXPECT_EQ(s.StateName(), QStringLiteral("Stop Pending"));
}

TEST_F(ServiceManagerTest, StartDebugOfAStoppedServiceRunsItsProgramWithDebug)
{
    mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    TServiceManager s(Auth);
    ASSERT_EQ(s.State(), Scm::Stopped);
    // The debug run is titled with the display name the manager holds.
    ASSERT_TRUE(ScmClient::changeServiceConfig(s.Service, Scm::NoChange, Scm::NoChange, Scm::NoChange, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, "Auth Debug Title"));
    // StartDebug first stops the service; on a stopped service that stop fails with 1062, which
    // must not abort the debug run.
    s.StartDebug(QStringLiteral("-debug"));  // the stop's 1062 is ignored
    EXPECT_EQ(s.DisplayName, QStringLiteral("Auth Debug Title"));

    // The program's log line carries the pid of the debug run; the log is polled up to 400 × 25
    // ms, about 10 s.
    const QRegularExpression line(QStringLiteral("Auth Debug Title running in debug mode \\(pid (\\d+)\\)"));
    QRegularExpressionMatch m;
    for (int i = 0; i < 400 && !m.hasMatch(); ++i) {
        QThread::msleep(25);
        m = line.match(mgr.readFile(QStringLiteral("authsvc.log")));
    }
    ASSERT_TRUE(m.hasMatch()) << mgr.readFile(QStringLiteral("authsvc.log")).toStdString();
    const pid_t pid = m.captured(1).toInt();
    ::kill(pid, SIGTERM);
    // kill with signal 0 only checks whether the process still exists; the wait lasts at most 200
    // × 25 ms, about 5 s.
    for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) QThread::msleep(25);
    EXPECT_TRUE(mgr.readFile(QStringLiteral("authsvc.log")).contains(QStringLiteral("debug run ended")));
    s.QueryStatus();
    // The debug run is a separate process, so the manager still reports the service as stopped.
    EXPECT_EQ(s.State(), Scm::Stopped);  // a debug run is not the service
}

TEST_F(ServiceManagerTest, SecurityAllowDenyRevokeThroughTheManager)
{
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Guarded")));
    TServiceManager s(QStringLiteral("Guarded"));
    const auto entries = [&] { return mgr.qrssc({QStringLiteral("sdshow"), QStringLiteral("Guarded")}).out; };
    // Default descriptor of a newly installed test service, one entry per line as `sdshow` prints
    // it.
    const QString base = QStringLiteral("A;Administrators;0xF01FF\nA;Everyone;0x2008D\n");
    ASSERT_EQ(entries(), base);

    s.ReadSecurity();
    // ReadSecurity must load a discretionary list matching the two default entries.
    ASSERT_TRUE(s.dacl());
    EXPECT_EQ(s.dacl()->count(), 2u);

    EXPECT_TRUE(s.GrantAccess(QString(), QStringLiteral("daemon"), AccessRights::ServiceAllAccess, true));
    // Granting the same allow a second time appends a second identical entry: grants are not
    // merged, and allow entries go to the end.
    EXPECT_TRUE(s.GrantAccess(QString(), QStringLiteral("daemon"), AccessRights::ServiceAllAccess, true));
    EXPECT_EQ(entries(), base + QStringLiteral("A;daemon;0xF01FF\nA;daemon;0xF01FF\n"));
    // A deny entry goes before all existing entries, ahead of the defaults.
    EXPECT_TRUE(s.GrantAccess(QString(), QStringLiteral("daemon"), AccessRights::ServiceAllAccess, false));
    EXPECT_EQ(entries(), QStringLiteral("D;daemon;0xF01FF\n") + base + QStringLiteral("A;daemon;0xF01FF\nA;daemon;0xF01FF\n"));
    // Revoking for daemon removes only the deny entry; both allow entries for the same account
    // stay.
    EXPECT_TRUE(s.RevokeAccess(QStringLiteral("daemon"), QString()));
    EXPECT_EQ(entries(), base + QStringLiteral("A;daemon;0xF01FF\nA;daemon;0xF01FF\n"));

    // Revoking for an account that has no entries throws an ESecObjError with 1314 instead of
    // returning false.
    auto none = raised<ESecObjError>([&] { s.RevokeAccess(QStringLiteral("nobody"), QString()); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->ErrorCode, 1314u);
    EXPECT_TRUE(none->message().startsWith(QStringLiteral("GetAce Failed "))) << none->message().toStdString();

    // An account name that does not resolve fails before the list is touched: the error is 1332
    // (0x534), and the entries stay as they were.
    auto unknown = raised<ESecObjError>(
        [&] { s.GrantAccess(QString(), QStringLiteral("no-such-account-xyz"), AccessRights::ServiceAllAccess, true); });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->ErrorCode, 1332u);
    EXPECT_EQ(unknown->message(), QStringLiteral("LookupAccountName Failed ") + SystemMessages::trimmedText(1332)
                                      + QStringLiteral(" (0x534)"));
    EXPECT_EQ(entries(), base + QStringLiteral("A;daemon;0xF01FF\nA;daemon;0xF01FF\n"));
}

TEST_F(ServiceManagerTest, OrdinaryAccountNeedsAnAdministratorsGrant)
{
    QString reason;
    const QString user = SvcMgrHarness::ordinaryAccount(&reason);
    // With no ordinary account available on this machine the test is skipped, and the harness
    // explains why.
    if (user.isEmpty()) GTEST_SKIP() << "Ordinary-account checks skipped: " << reason.toStdString();
    ASSERT_TRUE(mgr.installTestService(QStringLiteral("Shared")));
    const QString name = QStringLiteral("Shared");
    // Each `qrssc` call runs as the ordinary user rather than as the test's own account.
    const auto as = [&](const QStringList& args) { return mgr.qrssc(args, user); };

    // By default: may look, may not control.
    ProcResult r = as({QStringLiteral("query"), name});
    EXPECT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    // With only the default grant to Everyone, the user may query but is refused each of open,
    // start and sdset with exit status 5.
    for (const QString& cmd : {QStringLiteral("open"), QStringLiteral("start"), QStringLiteral("sdset")}) {
        QStringList args{cmd, name};
        // sdset needs a descriptor argument, or it would fail for another reason.
        if (cmd == QLatin1String("sdset")) args << QStringLiteral("A;Everyone;ALL");
        r = as(args);
        EXPECT_EQ(r.exitCode, 5) << cmd.toStdString() << ": " << (r.out + r.err).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("OpenService FAILED 5:\n\n") + SystemMessages::trimmedText(5)))
            << (r.out + r.err).toStdString();
    }
    // Creating a service is refused when the manager itself is opened, before any service exists.
    r = as({QStringLiteral("create"), QStringLiteral("Mine"), QStringLiteral("binPath="), QStringLiteral("/bin/true")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("OpenSCManager FAILED 5"))) << (r.out + r.err).toStdString();

    // Allowed by an administrator: full access, start and stop.
    TServiceManager admin(name);
    // An allow entry for all service access, added as the administrator, lets the user open, start
    // and stop.
    EXPECT_TRUE(admin.GrantAccess(QString(), user, AccessRights::ServiceAllAccess, true));
    EXPECT_EQ(as({QStringLiteral("open"), name}).exitCode, 0);
    r = as({QStringLiteral("start"), name});
    EXPECT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    EXPECT_TRUE(mgr.waitForState(name, Scm::Running));
    r = as({QStringLiteral("stop"), name});
    EXPECT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    EXPECT_TRUE(mgr.waitForState(name, Scm::Stopped));

    // Denied: refused again, while root still opens with full access.
    EXPECT_TRUE(admin.GrantAccess(QString(), user, AccessRights::ServiceAllAccess, false));
    EXPECT_EQ(as({QStringLiteral("open"), name}).exitCode, 5);
    EXPECT_EQ(as({QStringLiteral("start"), name}).exitCode, 5);
    // The denial applies to the user only; the test's own account still opens the service with
    // full access.
    EXPECT_NO_THROW(TServiceManager again(name));
}
