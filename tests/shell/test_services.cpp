// The main window against a real service manager and the real service
// programs: installation at start-up, the state poll and the restart after a
// NAS change. Waits run on a ManualClock whose sleeps give the real processes
// the time they need.
#include "Clock.h"
#include "ConsolePlatform.h"
#include "ConsoleWindows.h"
#include "ManagerTest.h"
#include "ScriptedDialogs.h"
#include "ServiceContract.h"
#include "TAnimated.h"
#include "TDebugMemo.h"
#include "TMainFrom.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The service names come from the shared contract, so the test asks the manager about the same
// names that the window and the service programs use.
const QString Auth = QString::fromLatin1(ServiceContract::Authentication.serviceName);
const QString Acct = QString::fromLatin1(ServiceContract::Accounting.serviceName);

// The ManagerTest base supplies mgr. The fixture points the window's waits at a ManualClock, and
// the real service processes run under that manager.
class RealServices : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // The services must not fight over the standard RADIUS ports.
        mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
        // Each service gets its own free port, one for authentication and one for accounting.
        mgr.setUdpPort(false, SvcMgrHarness::freeUdpPort());
        // The window's sleeps go through this clock. TearDown sets the clock back to nullptr so
        // that no later test reaches this fixture's clock once it is destroyed.
        Clock::setInstance(&clock);
        // A sleep of the console lets real time pass, a little at a time.
        clock.onSleep = [](int ms) { QThread::msleep(std::min(ms, 200)); };
        // This clears any users-page hook that an earlier test set, as
        // NasChangeRestartsTheRealService does below.
        ConsoleWindows::instance().clear();
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        ConsoleWindows::instance().clear();
    }
    // This runs the program with -install through the manager harness. On a non-zero exit the
    // ASSERT returns from this helper, and the failure message carries the program's output.
    void install(const char* program)
    {
        const ProcResult r = mgr.run(QString::fromLatin1(program), {QStringLiteral("-install")});
        ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    }
    // The window is only built here. Each test must call FormCreate itself before it polls or
    // starts anything.
    std::unique_ptr<TMainFrom> window()
    {
        return std::make_unique<TMainFrom>(platform, DataSourceNames{QStringLiteral("RADIUSAccess"), QStringLiteral("LOGONAME"),
                                                                     QStringLiteral("LOGONNAME"), QStringLiteral("RADIUSAccess"),
                                                                     QString(), QString()});
    }

    // What onSleep does decides how much real time a wait of the window lets pass.
    ManualClock clock;
    ScriptedDialogs dialogs;
    // The real platform: the test program sits beside authsvc and acctsvc.
    ConsolePlatform platform;
};

TEST_F(RealServices, MissingServicesAreInstalledAtStartUp)
{
    // The install wait: real time until the install command has registered its service.
    int installs = 0;
    // Only 4000 ms sleeps count as install waits. The first one belongs to the authentication
    // service and the second to accounting, which matches the install order in the memo. Each one
    // polls every 50 ms until the manager reports a non-zero state or 20 seconds pass. Every other
    // sleep returns at once.
    clock.onSleep = [&](int ms) {
        if (ms != 4000) return;
        const QString name = installs++ == 0 ? Auth : Acct;
        QElapsedTimer t;
        t.start();
        while (mgr.status(name).currentState == 0 && t.elapsed() < 20000) QThread::msleep(50);
    };
    auto w = window();
    ASSERT_TRUE(w->FormCreate()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(w->Memo1->Lines().mid(0, 4),
              QStringList({QStringLiteral("Could Not find Service, attempting to install please wait..."),
                           QStringLiteral("Service Installed OK"),
                           QStringLiteral("Could Not find Accounting Service, attempting to install please wait..."),
                           QStringLiteral("Accounting Service Installed OK")}));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The test calls the poll directly instead of waiting for the timer. The freshly installed
    // services were never started, so both show Stopped.
    w->Timer1Timer();
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(w->AccServiceLabel->text(), QStringLiteral("Stopped"));
}

TEST_F(RealServices, RunningServiceTurnsGreenWithinOnePoll)
{
    install("authsvc");
    install("acctsvc");
    auto w = window();
    ASSERT_TRUE(w->FormCreate());
    // The steps below dereference both service objects.
    ASSERT_TRUE(w->AuthService && w->AcctService);
    w->Timer1Timer();
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Stopped"));

    w->AuthService->Start();
    // The test waits on the manager, not on the window, so that the next poll reads a settled
    // Running state.
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running));
    w->Timer1Timer();
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Running"));
    // Running is drawn green (0,128,0) and stopped is drawn red (255,0,0).
    EXPECT_EQ(w->AuthServiceLabel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(w->Animated1->play());
    EXPECT_EQ(w->AccServiceLabel->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(w->AccServiceLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(w->Animated2->play());
    // This stops the real service so that it does not outlive the test.
    w->AuthService->Stop();
}

TEST_F(RealServices, NasChangeRestartsTheRealService)
{
    install("authsvc");
    install("acctsvc");
    // The users page reports a change, as if the NAS database had been edited, and no window is
    // shown.
    ConsoleWindows::instance().users = [](QWidget*, ConsoleWindows::UsersPage) { return true; };
    auto w = window();
    ASSERT_TRUE(w->FormCreate());
    w->AuthService->Start();
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running));
    w->Timer1Timer();
    // Only the memo lines written after this point are checked.
    const int before = w->Memo1->Lines().size();

    w->UserDatabase1->trigger();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    const QStringList added = w->Memo1->Lines().mid(before);
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0], QStringLiteral("NAS database was modified, Authentication service needs to be restarted"));
    EXPECT_EQ(added[1], QStringLiteral("Attempting to restart authentication service...."));
    // The window reads the state right after the restart, and the service may still be starting.
    EXPECT_TRUE(added[2] == QStringLiteral("Service state is Running") ||
                added[2] == QStringLiteral("Service state is Start Pending"))
        << added[2].toStdString();
    EXPECT_TRUE(mgr.waitForState(Auth, Scm::Running));
    w->AuthService->Stop();
}

}  // namespace
