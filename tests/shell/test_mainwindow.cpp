// The main window on the offscreen platform: start-up cases, the state poll,
// the debug window, the commands that plug other windows in, the welcome
// message and the window position. Services are stand-ins here (ShellFakes.h);
// test_shell_services drives the real service manager.
#include "Clock.h"
#include "ConfigValues.h"
#include "ConsoleWindows.h"
#include "Help.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "ShellFakes.h"
#include "TAnimated.h"
#include "TDebugMemo.h"
#include "TMainFrom.h"
#include "TNewReg.h"
#include "TRegIniFile.h"
#include "TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Service names under which FakePlatform holds services and open errors; the window opens its two
// services by these names.
const QString Auth = QStringLiteral("RADIUS Authentication");
const QString Acct = QStringLiteral("RADIUS Accounting");

// The label's colour as set through the window-text role of its palette.
QColor textColor(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// The line at the bottom of the view is the last one.
bool lastLineVisible(TDebugMemo& memo)
{
    // Pending layout and scroll events are handled first, so lines just added are reflected in the
    // view.
    QCoreApplication::processEvents();
    // The cursor at a point two pixels above the bottom of the viewport names the block shown
    // there; it is the last block only when the view is at its end.
    const QTextCursor atBottom = memo.cursorForPosition(QPoint(2, memo.viewport()->height() - 2));
    return atBottom.blockNumber() == memo.blockCount() - 1;
}

DataSourceNames dataSources()
{
    // In order: users data source, table, column, attribute data source, then the descriptions
    // shown in brackets after the users and attribute data source names.
    return {QStringLiteral("UsersDSN"),
            QStringLiteral("LOGONAME"),
            QStringLiteral("LOGONNAME"),
            QStringLiteral("RadiusDSN"),
            QStringLiteral("driver SQLite3, file /srv/users.db"),
            QStringLiteral("driver PostgreSQL, host db1, port 5432, database radius")};
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A ManualClock takes every sleep the window makes, so install and restart waits cost no
        // real time and can be summed.
        Clock::setInstance(&clock);
        // Window hooks left by an earlier test are cleared; a hook left empty leaves its commands
        // disabled, as the hint test shows.
        ConsoleWindows::instance().clear();
        QApplication::setApplicationName(QStringLiteral("Quillmarsh RADIUS Server"));
        Registry reg;
        // Console settings and the service key are removed, so stored window positions and key
        // security do not carry from one test to the next.
        reg.deleteKey(RegRoot::CurrentUser, QStringLiteral("SOFTWARE\\Quillmarsh"));
        reg.deleteKey(RegRoot::LocalMachine, QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Quillmarsh"));
        ASSERT_TRUE(programDir.isValid() && dataDir.isValid());
        // The directories end in a slash because the window appends program and file names
        // directly, as in the expected "authsvc -install" command.
        platform.programDirectory = programDir.path() + QLatin1Char('/');
        platform.dataDirectory = dataDir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The clock is detached before the ManualClock member it points to is destroyed.
        Clock::setInstance(nullptr);
        ConsoleWindows::instance().clear();
    }

    std::unique_ptr<TMainFrom> make()
    {
        // The window is built but not started; FormCreate runs start-up as a separate step.
        return std::make_unique<TMainFrom>(platform, dataSources());
    }
    // A window whose start-up found both services (stopped).
    std::unique_ptr<TMainFrom> started()
    {
        // Both services are registered with their default state 1, which is Stopped.
        platform.services[Auth] = &auth;
        platform.services[Acct] = &acct;
        auto w = make();
        // EXPECT rather than ASSERT, because fatal assertions need a function returning void.
        EXPECT_TRUE(w->FormCreate());
        return w;
    }
    // Every window hook that a test has not set does nothing.
    static void installEveryWindow()
    {
        // Each hook is set only when empty, so a test can install its own before calling this.
        auto& hooks = ConsoleWindows::instance();
        if (!hooks.users) hooks.users = [](QWidget*, ConsoleWindows::UsersPage) { return false; };
        if (!hooks.import) hooks.import = [](QWidget*) { return false; };
        // The password hook returns "1", which the password rule treats like a cancel and does not
        // store.
        if (!hooks.password) hooks.password = [](QWidget*, const QString&) { return QStringLiteral("1"); };
        if (!hooks.logs) hooks.logs = [](QWidget*) {};
        if (!hooks.attributes) hooks.attributes = [](QWidget*) {};
        if (!hooks.authSettings) hooks.authSettings = [](QWidget*, ConsoleWindows::AuthSettingsPage) {};
        if (!hooks.accounting) hooks.accounting = [](QWidget*, ConsoleWindows::AccountingPage) {};
    }
    QString authKeyValue(const ConfigValue& v)
    {
        // A fresh accessor reads each time, returning "<absent>" when the value was never written.
        return TNewReg(ConfigFamily::AuthService).ReadString(v.sectionName(), v.identName(), QStringLiteral("<absent>"));
    }

    ManualClock clock;
    ScriptedDialogs dialogs;
    FakePlatform platform;
    FakeServiceState auth, acct;
    // Fresh empty directories for each test, so no install program or companion library is present
    // unless a test puts one there.
    QTemporaryDir programDir, dataDir;
};

// Each data source named with the database behind it.
const QStringList DataSourceLines = {
    QStringLiteral("Looking up Logon Names from ODBC Datasource: UsersDSN (driver SQLite3, file /srv/users.db)"),
    QStringLiteral("From Table LOGONAME, Column LOGONNAME"),
    QString(),
    QStringLiteral("Looking up RADIUS User Attributes from ODBC Datasource: RadiusDSN (driver PostgreSQL, host db1, "
                   "port 5432, database radius)"),
};

// ---- start-up ----------------------------------------------------------------

TEST_F(MainWindow, BothServicesMissingAndInstallsFailing)
{
    // The program directory is empty: the real install processes cannot start.
    installEveryWindow();
    auto w = make();
    // Before FormCreate the commands that depend on start-up are disabled.
    EXPECT_FALSE(w->ImportButton->isEnabled());
    EXPECT_FALSE(w->ViewMenu->menuAction()->isEnabled());

    ASSERT_TRUE(w->FormCreate());
    // Each missing service gets a waiting line and then a failure line, and both come before the
    // data source lines.
    QStringList expected = {
        QStringLiteral("Could Not find Service, attempting to install please wait..."),
        QStringLiteral("Unable to install service."),
        QStringLiteral("Could Not find Accounting Service, attempting to install please wait..."),
        QStringLiteral("Unable to install accounting service."),
    };
    expected += DataSourceLines;
    EXPECT_EQ(w->Memo1->Lines(), expected);
    // Each install is started from the program directory with -install and a window title,
    // recorded by FakePlatform in this form.
    EXPECT_EQ(platform.started,
              QStringList({platform.programDirectory + QStringLiteral("authsvc -install [Installing Radius Service]"),
                           platform.programDirectory +
                               QStringLiteral("acctsvc -install [Installing Radius Accounting Service]")}));
    // No service was opened, so the one-second state poll never starts.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(w->AccServiceLabel->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(textColor(w->AuthServiceLabel), QColor(Qt::red));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Only the 1000 ms start-up sleep is counted; the 4000 ms install wait is skipped when the
    // install process could not be started.
    EXPECT_EQ(clock.totalSlept(), 1000) << "no install wait when the process never started";
    // With no services open every toolbar command is still enabled, because installEveryWindow
    // gave each window a hook.
    for (QToolButton* b : {w->ImportButton, w->LogButton, w->UsersButton1, w->AttButton, w->BlockButton, w->MsgButton,
                           w->ExitButton, w->HelpButton})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction* a : {w->ViewMenu->menuAction(), w->ConfigureMenu->menuAction(), w->ImportUserFile1,
                       w->PrintDebugWindow1, w->SaveDebugWindow1, w->AccountSessions1, w->Attributes1})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainWindow, StartUpSettlesAPendingPasswordAfterTheDataSourceLines)
{
    int calls = 0;
    // The hook gets the window's own line adder, so what it writes lands in the debug window.
    ConsoleWindows::instance().settlePendingPassword = [&](const std::function<void(const QString&)>& addDebugLine) {
        ++calls;
        addDebugLine(QStringLiteral("settled"));
    };
    auto w = started();
    EXPECT_EQ(calls, 1);
    // The settled line comes after the data source lines, which fixes the order of these two
    // start-up steps.
    EXPECT_EQ(w->Memo1->Lines(), DataSourceLines + QStringList{QStringLiteral("settled")});
}

TEST_F(MainWindow, MissingServiceInstalledAndOpenedAfterTheWait)
{
    // Both install processes report as started; only the authentication one makes its service
    // appear.
    platform.onStart = [this](const QString& program) {
        if (program.endsWith(QStringLiteral("authsvc"))) {
            // The install registers the service while the console sleeps.
            clock.onSleep = [this](int) { platform.services[Auth] = &auth; };
        }
        return true;
    };
    auto w = make();
    ASSERT_TRUE(w->FormCreate());
    EXPECT_EQ(w->Memo1->Lines().mid(0, 4),
              QStringList({QStringLiteral("Could Not find Service, attempting to install please wait..."),
                           QStringLiteral("Service Installed OK"),
                           QStringLiteral("Could Not find Accounting Service, attempting to install please wait..."),
                           DataSourceLines[0]}))
        << "the accounting install started but the service never appeared: no line for it";
    // 1000 for start-up plus one 4000 wait for each install that started, two here.
    EXPECT_EQ(clock.totalSlept(), 1000 + 4000 + 4000);
    EXPECT_TRUE(w->AuthService != nullptr);
    // The accounting service never appeared, so it stays null while the poll still starts for
    // authentication.
    EXPECT_TRUE(w->AcctService == nullptr);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 1000);
}

TEST_F(MainWindow, OnlyAccountingPresentFollowsOnlyAccounting)
{
    platform.services[Acct] = &acct;
    // Every install fails at once, so authentication stays absent without an install wait.
    platform.onStart = [](const QString&) { return false; };
    // State 4 is Running.
    acct.state = 4;
    auto w = make();
    ASSERT_TRUE(w->FormCreate());
    EXPECT_TRUE(w->Timer1->isActive());
    // A marker text, to show that the poll leaves the authentication label alone when that service
    // is absent.
    w->AuthServiceLabel->setText(QStringLiteral("Earlier text"));

    w->Timer1Timer();
    EXPECT_EQ(w->AccServiceLabel->text(), QStringLiteral("Running"));
    // Running is drawn in dark green, 0,128,0.
    EXPECT_EQ(textColor(w->AccServiceLabel), QColor(0, 128, 0));
    EXPECT_TRUE(w->Animated2->play());
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Earlier text"));
    EXPECT_FALSE(w->Animated1->play());
    EXPECT_EQ(w->Animated1->frame(), 1) << "the authentication picture keeps its design frame";
}

class AccessDenied : public MainWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessDenied, EndsTheProgramWithItsMessage)
{
    const bool authenticationDenied = GetParam();
    // The parameter picks the denied service; the other one is present, so only the denied open
    // can stop start-up. Code 5 is the open error this test expects to end start-up.
    platform.errors[authenticationDenied ? Auth : Acct] = 5;
    platform.services[authenticationDenied ? Acct : Auth] = authenticationDenied ? &acct : &auth;
    auto w = make();
    // FormCreate returns false, which tells the caller to end the program.
    EXPECT_FALSE(w->FormCreate());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("You do not have the necessary privilege to configure the service."));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("ACCESS-DENIED"));
    EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::OkOnly);
    if (authenticationDenied) {
        EXPECT_TRUE(w->AcctService == nullptr) << "start-up stops at the denied service";
    }
    EXPECT_FALSE(w->ImportButton->isEnabled());
    EXPECT_FALSE(w->Memo1->Lines().contains(DataSourceLines[0]));
    // No top-level widget named StartupForm may remain after start-up fails.
    for (QWidget* tw : QApplication::topLevelWidgets())
        EXPECT_NE(tw->objectName(), QStringLiteral("StartupForm")) << "the splash is gone";
}

INSTANTIATE_TEST_SUITE_P(Services, AccessDenied, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Authentication" : "Accounting"); });

TEST_F(MainWindow, OtherOpenErrorShowsServiceErrorAndGoesOn)
{
    // An open error other than 5 takes the general path: one Service Error box, a debug line with
    // the code, and start-up carries on.
    platform.errors[Auth] = 1722;
    platform.services[Acct] = &acct;
    auto w = make();
    ASSERT_TRUE(w->FormCreate());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("The Service Could not be opened.  Please ensure you have installed it."));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Service Error"));
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Not Installed"));
    // The line names the service and its raw error code, then the data source lines follow as
    // usual.
    EXPECT_EQ(w->Memo1->Lines(), QStringList{QStringLiteral("RADIUS Authentication: error 1722")} + DataSourceLines);
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(MainWindow, WithoutTheServiceManagerTheDebugWindowSaysWhy)
{
    // The real platform, with the manager expected on a socket nobody serves.
    const QString socket = dataDir.path() + QStringLiteral("/svcmgr.sock");
    const QByteArray saved = qgetenv("QRS_SVCMGR_SOCKET");
    // The variable is restored right after FormCreate and before any ASSERT, which could return
    // early and leave the socket path set for later tests.
    qputenv("QRS_SVCMGR_SOCKET", socket.toLocal8Bit());
    ConsolePlatform real;
    TMainFrom w(real, dataSources());
    const bool created = w.FormCreate();
    if (saved.isNull())
        qunsetenv("QRS_SVCMGR_SOCKET");
    else
        qputenv("QRS_SVCMGR_SOCKET", saved);
    ASSERT_TRUE(created);
    // One Service Error box for each service, since neither can reach the service manager.
    ASSERT_EQ(dialogs.shown().size(), 2);
    for (const auto& box : dialogs.shown()) {
        EXPECT_EQ(box.text, QStringLiteral("The Service Could not be opened.  Please ensure you have installed it."));
        EXPECT_EQ(box.caption, QStringLiteral("Service Error"));
    }
    const QStringList lines = w.Memo1->Lines();
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // The first line is for authentication and the second for accounting, the order in which
        // they are opened.
        EXPECT_TRUE(lines[i].startsWith(i == 0 ? Auth : Acct));
        EXPECT_TRUE(lines[i].contains(QStringLiteral("The service manager is not running")));
        EXPECT_TRUE(lines[i].contains(socket));
    }
    EXPECT_EQ(lines.mid(2), DataSourceLines);
}

// Which security step fails: the service key, or the accounting service object.
struct SecurityCase {
    const char* name;
    bool keyFails;
    bool serviceFails;
};

class SecurityFailure : public MainWindow, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityFailure, EndsTheProgramWithThePermissionMessage)
{
    platform.services[Auth] = &auth;
    platform.services[Acct] = &acct;
    platform.keySecurityFails = GetParam().keyFails;
    // A true entry makes openService report a security error for that name instead of a service.
    platform.securityErrors[Acct] = GetParam().serviceFails;
    auto w = make();
    EXPECT_FALSE(w->FormCreate());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("You do not have permission to configure the RADIUS Server."));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Access Denied"));
    // Start-up ends before the data source lines are written.
    EXPECT_FALSE(w->Memo1->Lines().contains(DataSourceLines[0]));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityFailure,
                         ::testing::Values(SecurityCase{"ServiceKey", true, false},
                                           SecurityCase{"ServiceObject", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, ArtworkLoadedFromTheDataDirectory)
{
    // A plain 1800 by 139 strip saved as nas.bmp in the data directory, the file both animations
    // load at start-up.
    QImage strip(1800, 139, QImage::Format_RGB32);
    strip.fill(QColor(1, 2, 3));
    ASSERT_TRUE(strip.save(platform.dataDirectory + QStringLiteral("nas.bmp"), "BMP"));
    auto w = started();
    for (TAnimated* a : {w->Animated1, w->Animated2}) {
        // 1800 pixels in 9 frames gives 200-wide frames; each control takes the picture's height
        // of 139 and sits 2 pixels above its parent's top.
        EXPECT_EQ(a->bitmap().size(), QSize(1800, 139));
        EXPECT_EQ(a->geometry().top(), -2);
        EXPECT_EQ(a->height(), 139);
        EXPECT_EQ(a->width(), 200);
        EXPECT_EQ(a->frameCount(), 9);
        EXPECT_EQ(a->interval(), 250);
    }
    EXPECT_EQ(w->Animated1->x(), 64);
    EXPECT_EQ(w->Animated2->x(), 380);
}

// ---- the poll ------------------------------------------------------------------

TEST_F(MainWindow, PollShowsStatesColoursAndAnimation)
{
    auto w = started();
    // FakeService only takes up a new state on its next query, so the poll has to run before the
    // label can change.
    auth.state = 4;
    w->Timer1Timer();
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Running"));
    EXPECT_EQ(textColor(w->AuthServiceLabel), QColor(0, 128, 0));
    EXPECT_TRUE(w->Animated1->play());
    EXPECT_TRUE(w->Animated1->timerRunning());
    EXPECT_EQ(w->AccServiceLabel->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(w->Animated2->frame(), 0) << "a stopped service rests on frame 0";

    // Moves the authentication animation off frame 0, so the next check shows that stopping
    // rewinds it.
    w->Animated1->timerTick();
    // State 3 is Stop Pending: any state other than Running is drawn in red and stops the
    // animation on frame 0.
    auth.state = 3;
    w->Timer1Timer();
    EXPECT_EQ(w->AuthServiceLabel->text(), QStringLiteral("Stop Pending"));
    EXPECT_EQ(textColor(w->AuthServiceLabel), QColor(Qt::red));
    EXPECT_FALSE(w->Animated1->play());
    EXPECT_EQ(w->Animated1->frame(), 0);
}

TEST_F(MainWindow, FailingPollIsReportedOnceWhileItsBoxIsOpen)
{
    auto w = started();
    // Every query now throws, which the poll reports in an error box.
    auth.failQuery = true;
    // While the error box is up, the next tick arrives: it must not stack a second box.
    class Reentering : public ScriptedDialogs {
    public:
        TMainFrom* window = nullptr;
        // While the first box is up, the override runs the poll again once, as a timer tick would.
        int messageBox(QWidget* p, const QString& t, const QString& c, Icon i, Buttons b) override
        {
            if (window) {
                TMainFrom* again = window;
                // window is cleared before the nested poll, so the nested box cannot start a
                // further one.
                window = nullptr;
                again->Timer1Timer();
            }
            return ScriptedDialogs::messageBox(p, t, c, i, b);
        }
    } boxes;
    boxes.window = w.get();
    w->Timer1Timer();
    // Two polls ran but only one box was shown: the nested poll did not add a box while the first
    // was open.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Error Querying Service"));
    EXPECT_EQ(boxes.shown()[0].icon, Dialogs::Error);
    // The first box has closed, so this poll reports the same failure again.
    w->Timer1Timer();
    EXPECT_EQ(boxes.shown().size(), 2) << "later polls report again";
}

// ---- layout, menus, toolbar ------------------------------------------------------

TEST_F(MainWindow, LayoutCaptionsAndLabels)
{
    auto w = make();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quillmarsh RADIUS Server Managment"));
    EXPECT_EQ(w->Panel1->height(), 35);
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Authentication -"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Accounting - "));
    // Both captions and both state labels share the baseline at y 138 and a bold italic 16-pixel
    // font.
    for (QLabel* l : {w->Label1, w->Label2, w->AuthServiceLabel, w->AccServiceLabel}) {
        EXPECT_EQ(l->y(), 138);
        EXPECT_TRUE(l->font().bold() && l->font().italic());
        EXPECT_EQ(l->font().pixelSize(), 16);
    }
    EXPECT_EQ(textColor(w->Label1), QColor(0, 0, 128));
    EXPECT_EQ(w->Memo1->y(), 163);
    EXPECT_TRUE(w->Memo1->isReadOnly());
    EXPECT_EQ(w->Memo1->font().pixelSize(), 15);
    EXPECT_TRUE(w->statusBar() != nullptr);
    QStringList popup;
    // Separators are recorded as "-", so the order of the popup entries, dividers included, can be
    // compared.
    for (QAction* a : w->PopupMenu1->actions()) popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, QStringList({QStringLiteral("&Print Window"), QStringLiteral("&Save to File..."),
                                  QStringLiteral("-"), QStringLiteral("&Start Debugging")}));
}

// A button's object name, its tooltip, and whether it is enabled before start-up.
struct ButtonCase {
    const char* name;
    const char* hint;
    bool enabledAtFirst;
};

class ToolbarButton : public MainWindow, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ToolbarButton, HintSizeAndFirstState)
{
    auto w = make();
    // Buttons are looked up by object name, so each case name must match the window's member name.
    auto* b = w->findChild<QToolButton*>(QString::fromLatin1(GetParam().name));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->toolTip(), QString::fromLatin1(GetParam().hint));
    // Every toolbar button is 30 by 26.
    EXPECT_EQ(b->size(), QSize(30, 26));
    EXPECT_EQ(b->isEnabled(), GetParam().enabledAtFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ToolbarButton,
    ::testing::Values(ButtonCase{"ImportButton", "Import your old UNIX Radius User Database", false},
                      ButtonCase{"ExitButton", "Exit", true},
                      ButtonCase{"LogButton", "View database log entries", false},
                      ButtonCase{"UsersButton1", "Configure User Database", false},
                      ButtonCase{"AttButton", "Configure Attributes, Vendors", false},
                      ButtonCase{"BlockButton", "Configure Blocked IP Addresses", false},
                      ButtonCase{"MsgButton", "Edit Accept Message", false},
                      ButtonCase{"HelpButton", "Open Help", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, MenuEntriesAndShortcuts)
{
    auto w = make();
    QStringList entries;
    // Each entry becomes menu title, text and shortcut in portable form joined by "|", with the
    // shortcut part empty when there is none.
    for (QMenu* m : {w->FileMenu, w->ViewMenu, w->ConfigureMenu, w->HelpMenu})
        for (QAction* a : m->actions())
            if (!a->isSeparator())
                entries << m->title() + QLatin1Char('|') + a->text() + QLatin1Char('|') +
                               a->shortcut().toString(QKeySequence::PortableText);
    const QStringList expected = {
        "&File|&Import User File|Ctrl+I", "&File|Printer Setup...|", "&File|&Print Debug Window|Ctrl+P",
        "&File|&Save Debug Window to File|", "&File|E&xit|Ctrl+X",
        "&View|&Log Databases|Ctrl+L", "&View|&Account Sessions|Ctrl+A",
        "&Configure|&User Database|", "&Configure|&NAS Database|", "&Configure|Database Encryption &Password|",
        "&Configure|&Attributes...|Ctrl+Shift+A", "&Configure|&Vendors...|Ctrl+V",
        "&Configure|Authentication &Service|Ctrl+S", "&Configure|A&ccounting Service|",
        "&Configure|&Blocked IP Addresses|Ctrl+B", "&Configure|Attack Check &Frequency|Ctrl+F",
        "&Configure|Authentication Accept &Message|Ctrl+M",
        "&Help|&Contents|F1", "&Help|&Search For Topic|", "&Help|&Obtaining Technical Support...|", "&Help|&About...|",
    };
    EXPECT_EQ(entries, expected);
    // Every shortcut names exactly one command.
    QStringList keys;
    // Every action owned by the window, including ones outside the four menus such as the popup's.
    for (QAction* a : w->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) keys << a->shortcut().toString();
    // Duplicates collapse in the set, so equal sizes mean no shortcut is used twice.
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(' ').toStdString();
    EXPECT_TRUE(w->PrinterSetup1->isEnabled());
    EXPECT_TRUE(w->Exit1->isEnabled());
    EXPECT_TRUE(w->HelpMenu->menuAction()->isEnabled());
}

TEST_F(MainWindow, PageOfEachSettingsCommand)
{
    using P = ConsoleWindows::AuthSettingsPage;
    using A = ConsoleWindows::AccountingPage;
    QStringList opened;
    auto& hooks = ConsoleWindows::instance();
    // Pages are recorded by their integer value, so "auth1" means settings page 1.
    hooks.authSettings = [&](QWidget*, P p) { opened << QStringLiteral("auth%1").arg(int(p)); };
    hooks.accounting = [&](QWidget*, A p) { opened << QStringLiteral("acct%1").arg(int(p)); };
    hooks.logs = [&](QWidget*) { opened << QStringLiteral("logs"); };
    hooks.attributes = [&](QWidget*) { opened << QStringLiteral("attributes"); };
    auto w = started();
    w->AuthenticationService1->trigger();
    w->BlockedIPAddresses1->trigger();
    w->AttackCheckFrequency1->trigger();
    w->BlockButton->click();
    w->AccountingService1->trigger();
    w->AccountSessions1->trigger();
    w->LogDatabases1->trigger();
    w->LogButton->click();
    w->Attributes1->trigger();
    w->Vendors1->trigger();
    w->AttButton->click();
    // The Block button opens page 0 while the Blocked IP Addresses command opens page 2, and
    // Vendors opens the same attributes window as Attributes and the button.
    EXPECT_EQ(opened, QStringList({"auth1", "auth2", "auth3", "auth0", "acct1", "acct0", "logs", "logs", "attributes",
                                   "attributes", "attributes"}));
}

TEST_F(MainWindow, CommandsWithoutTheirWindowAreDisabledWithAHint)
{
    const QString hint = QString::fromLatin1(TMainFrom::NotAvailableHint);
    // Only the import and settings windows are missing; the rest are installed.
    int opened = 0;
    ConsoleWindows::instance().logs = [&](QWidget*) { ++opened; };
    auto w = started();
    w->show();
    // Making the window active lets the key clicks below reach its shortcuts.
    QApplication::setActiveWindow(w.get());
    const QStringList before = w->Memo1->Lines();
    for (QAction* a : {w->ImportUserFile1, w->AuthenticationService1, w->BlockedIPAddresses1, w->AttackCheckFrequency1,
                       w->UserDatabase1, w->NASDatabase1, w->EncryptionPassword1, w->Attributes1, w->Vendors1,
                       w->AccountSessions1, w->AccountingService1}) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), hint);
        EXPECT_EQ(a->statusTip(), hint);
        // Triggering a disabled action does nothing, which the checks after the loops confirm.
        a->trigger();
    }
    const std::pair<QToolButton*, QString> buttons[] = {
        {w->ImportButton, QStringLiteral("Import your old UNIX Radius User Database")},
        {w->BlockButton, QStringLiteral("Configure Blocked IP Addresses")},
        {w->UsersButton1, QStringLiteral("Configure User Database")},
        {w->AttButton, QStringLiteral("Configure Attributes, Vendors")},
    };
    for (const auto& [b, own] : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->isEnabled());
        // A button keeps its own hint and adds the not-available hint in brackets; its status tip
        // keeps only its own text.
        EXPECT_EQ(b->toolTip(), own + " (" + hint + ")");
        EXPECT_EQ(b->statusTip(), own);
    }
    QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w->Memo1->Lines(), before);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The disabled encryption password command wrote nothing to the key.
    EXPECT_EQ(authKeyValue(ConfigValues::EncryptionPassword), QStringLiteral("<absent>"));

    // An installed window's command works and keeps its own hint.
    EXPECT_TRUE(w->LogDatabases1->isEnabled());
    EXPECT_TRUE(w->LogButton->isEnabled());
    EXPECT_EQ(w->LogButton->toolTip(), QStringLiteral("View database log entries"));
    w->LogButton->click();
    EXPECT_EQ(opened, 1);
    // The welcome message button depends on no window hook, so it stays enabled.
    EXPECT_TRUE(w->MsgButton->isEnabled());
}

TEST_F(MainWindow, CtrlAOpensAccountSessionsEvenFromTheDebugWindow)
{
    int sessions = 0, attributes = 0;
    ConsoleWindows::instance().accounting = [&](QWidget*, ConsoleWindows::AccountingPage) { ++sessions; };
    ConsoleWindows::instance().attributes = [&](QWidget*) { ++attributes; };
    auto w = started();
    w->show();
    QApplication::setActiveWindow(w.get());
    w->Memo1->setFocus();
    // Ctrl+A is sent to the focused debug window, where a text edit would normally take it as
    // select all; it must still open account sessions, while Ctrl+Shift+A opens attributes.
    QTest::keyClick(w->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(attributes, 1);
}

// ---- debug window --------------------------------------------------------------

TEST_F(MainWindow, SavingAnEmptyDebugWindowShowsTheMessageInstead)
{
    ScriptedFileDialogs files;
    auto w = make();
    // Without start-up the debug window has no lines.
    w->SaveDebugWindow();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Nothing to Save. Select View|Debug from main menu."));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("RADIUS Server"));
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Information);
    // The file dialog is never shown for an empty window.
    EXPECT_TRUE(files.shown().isEmpty());
}

TEST_F(MainWindow, SavingWritesEveryLine)
{
    ScriptedFileDialogs files;
    auto w = started();
    // Non-ASCII text shows that the file is written as UTF-8.
    w->AddDebugLine(QStringLiteral("Zeile mit Umlaut: äöü"));
    const QString out = dataDir.filePath(QStringLiteral("debug.TXT"));
    // The queued path answers one save dialog; the next save finds none and counts as cancelled,
    // as checked below.
    files.answer(out);
    w->SaveToFile1->trigger();
    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_TRUE(files.shown()[0].save);
    EXPECT_EQ(files.shown()[0].defaultSuffix, QStringLiteral("TXT"));
    EXPECT_TRUE(files.shown()[0].filter.contains(QStringLiteral("*.TXT")));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines are joined by newlines and the last line also ends with one.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              DataSourceLines.join(QLatin1Char('\n')) + QStringLiteral("\nZeile mit Umlaut: äöü\n"));

    // Cancelled: nothing written, nothing shown.
    w->SaveDebugWindow();
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // A file that cannot be written is reported, not silently lost.
    files.answer(dataDir.filePath(QStringLiteral("no/such/dir/debug.txt")));
    // The missing directories make the write fail, and the failure is reported in a box.
    w->SaveDebugWindow();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QStringLiteral("Cannot save the debug window to ")));
}

TEST_F(MainWindow, PrintingPutsEveryLineOnPaperInOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = dataDir.filePath(QStringLiteral("debug.pdf"));
    // Constructing it installs it as the print dialogs, so printing goes to the PDF file; its
    // destructor removes it when the test ends.
    PdfPrintDialogs printing(pdf);
    auto w = started();
    // 120 lines need more than one page, and the repeated text is wider than the paper.
    for (int i = 1; i <= 120; ++i) w->AddDebugLine(QStringLiteral("line %1 of the debug window").arg(i));
    w->AddDebugLine(QStringLiteral("a long line ").repeated(30) + QStringLiteral("ends here"));
    w->PrintDebugWindow1->trigger();
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess text;
    // pdftotext writes the text to standard output with a form feed between pages, which the page
    // count below relies on.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString paper = QString::fromUtf8(text.readAllStandardOutput());
    // A line wider than the paper goes on below: compared without line breaks.
    // The font may join "fi" into one ligature.
    const QString printed = paper.normalized(QString::NormalizationForm_KC).simplified();
    int at = 0;
    // Each line is searched after the end of the previous match, so a line found earlier in the
    // output does not count and their order is checked.
    for (const QString& line : w->Memo1->Lines()) {
        // Empty lines, such as the blank between the two data sources, leave nothing to search
        // for.
        if (line.isEmpty()) continue;
        const int found = printed.indexOf(line.simplified(), at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line.toStdString();
        at = found + line.simplified().size();
    }
    EXPECT_GE(paper.count(QLatin1Char('\f')), 2) << "120 lines take more than one page";

    // Cancelled: nothing printed.
    QFile::remove(pdf);
    printing.confirm = false;
    // The popup's print entry shows the same dialog, and answering false prints nothing.
    w->PrintWindow1->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(MainWindow, PopupMenuEntriesReachTheSameCommands)
{
    ScriptedFileDialogs files;
    auto w = make();
    w->SaveToFile1->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nothing to Save. Select View|Debug from main menu."));
    // Start Debugging is disabled on a window that has not started up.
    EXPECT_FALSE(w->StartDebugging1->isEnabled());
}

// ---- commands plugged in through ConsoleWindows ----------------------------------

TEST_F(MainWindow, NasChangeRestartsTheRunningAuthenticationService)
{
    std::vector<ConsoleWindows::UsersPage> pages;
    // The users hook records the page it was opened on and returns true, meaning the NAS table
    // changed.
    ConsoleWindows::instance().users = [&](QWidget*, ConsoleWindows::UsersPage p) {
        pages.push_back(p);
        return true;
    };
    auth.state = 4;
    auth.stateAfterStart = 2;  // start pending: the second wait is taken
    auto w = started();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Thirty extra lines make the debug window scroll, so the last check shows it follows the
    // restart lines.
    for (int i = 0; i < 30; ++i) w->AddDebugLine(QStringLiteral("earlier line %1").arg(i));
    // The poll records Running, the state the restart rule checks.
    w->Timer1Timer();
    const int before = w->Memo1->Lines().size();
    const qint64 slept = clock.totalSlept();
    // Running by the second wait.
    clock.onSleep = [this, n = 0](int) mutable { if (++n == 2) auth.state = 4; };
    w->NASDatabase1->trigger();

    EXPECT_EQ(pages, std::vector<ConsoleWindows::UsersPage>{ConsoleWindows::UsersPage::Nas});
    EXPECT_EQ(w->Memo1->Lines().mid(before),
              QStringList({QStringLiteral("NAS database was modified, Authentication service needs to be restarted"),
                           QStringLiteral("Attempting to restart authentication service...."),
                           QStringLiteral("Service state is Running")}));
    // The restart waits take 4000 ms in all.
    EXPECT_EQ(clock.totalSlept() - slept, 4000);
    // Stop, start, then one query per wait until the service is running.
    EXPECT_EQ(auth.calls.mid(auth.calls.indexOf(QStringLiteral("stop"))),
              QStringList({"stop", "start", "query", "query"}));
    EXPECT_TRUE(lastLineVisible(*w->Memo1));
}

TEST(DebugWindow, FollowsItsLastLineUnlessScrolledUp)
{
    TDebugMemo memo;
    memo.resize(300, 120);
    // Lines written before the window is shown are followed once it is.
    for (int i = 0; i < 40; ++i) memo.AddDebugLine(QStringLiteral("line %1").arg(i));
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    QScrollBar* bar = memo.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(lastLineVisible(memo));
    memo.AddDebugLine(QStringLiteral("line 40"));
    EXPECT_TRUE(lastLineVisible(memo));

    // Scrolled up to read: new lines leave the view where it is.
    QTest::keyClick(&memo, Qt::Key_PageUp);
    // The reading position is kept; adding a line must not move it.
    const int reading = bar->value();
    ASSERT_LT(reading, bar->maximum());
    memo.AddDebugLine(QStringLiteral("line 41"));
    EXPECT_EQ(bar->value(), reading);
    EXPECT_FALSE(lastLineVisible(memo));

    // Back at the bottom it follows again, also after the lines are replaced.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    memo.AddDebugLine(QStringLiteral("line 42"));
    EXPECT_TRUE(lastLineVisible(memo));
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QStringLiteral("log %1").arg(i);
    // SetLines replaces every line, and the view still goes to the end of the new ones.
    memo.SetLines(many);
    EXPECT_TRUE(lastLineVisible(memo));
}

// Whether the NAS table changed, the polled service state, and whether a restart is expected.
struct RestartCase {
    const char* name;
    bool nasModified;
    quint32 state;
    bool restarts;
};

class NasRestartRule : public MainWindow, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(NasRestartRule, OnlyAChangedNasTableAndARunningServiceRestart)
{
    const RestartCase& c = GetParam();
    // The hook's return value says whether the NAS table changed.
    ConsoleWindows::instance().users = [&](QWidget*, ConsoleWindows::UsersPage) { return c.nasModified; };
    auth.state = c.state;
    auto w = started();
    // The poll records the state before the users button is clicked.
    w->Timer1Timer();
    w->UsersButton1->click();
    EXPECT_EQ(auth.calls.contains(QStringLiteral("stop")), c.restarts);
    EXPECT_EQ(w->Memo1->Lines().contains(QStringLiteral("Attempting to restart authentication service....")), c.restarts);
}

INSTANTIATE_TEST_SUITE_P(Cases, NasRestartRule,
                         ::testing::Values(RestartCase{"ChangedAndRunning", true, 4, true},
                                           RestartCase{"UnchangedAndRunning", false, 4, false},
                                           RestartCase{"ChangedButStopped", true, 1, false},
                                           RestartCase{"ChangedButPending", true, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, FailedRestartStillWritesTheStateLineThenReports)
{
    ConsoleWindows::instance().users = [](QWidget*, ConsoleWindows::UsersPage) { return true; };
    auth.state = 4;
    auto w = started();
    w->Timer1Timer();
    // Stopping now throws, so the restart fails after its state line.
    auth.failStop = true;
    w->UserDatabase1->trigger();
    // The state line is still written, and it is the last line before the error box.
    EXPECT_EQ(w->Memo1->Lines().last(), QStringLiteral("Service state is Running"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Error stopping service"));
    // The wait cursor shown during the restart is removed even when the restart fails.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
}

TEST_F(MainWindow, NasChangeWithoutAuthenticationServiceDoesNothing)
{
    ConsoleWindows::instance().users = [](QWidget*, ConsoleWindows::UsersPage) { return true; };
    platform.services[Acct] = &acct;
    // Authentication is absent and its install fails at once, so there is no service to restart.
    platform.onStart = [](const QString&) { return false; };
    auto w = make();
    ASSERT_TRUE(w->FormCreate());
    const QStringList before = w->Memo1->Lines();
    w->UserDatabase1->trigger();
    // Not even the NAS modified line is added.
    EXPECT_EQ(w->Memo1->Lines(), before);
}

TEST_F(MainWindow, ImportShowsTheConversionLogAfterAConversion)
{
    bool conversion = false;
    // The import hook returns whether a conversion took place.
    ConsoleWindows::instance().import = [&](QWidget*) { return conversion; };
    auto w = started();
    // cvtlog.txt in the data directory is the conversion log the window loads.
    QFile log(platform.dataDirectory + QStringLiteral("cvtlog.txt"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("Converting users file\nUser anna added\nUser bob: bad attribute\n");
    log.close();

    w->ImportButton->click();
    EXPECT_EQ(w->Memo1->Lines(), DataSourceLines) << "no conversion: the debug window stays";

    conversion = true;
    w->ImportUserFile1->trigger();
    // After a conversion the log's lines replace the debug window's lines.
    EXPECT_EQ(w->Memo1->Lines(), QStringList({QStringLiteral("Converting users file"), QStringLiteral("User anna added"),
                                              QStringLiteral("User bob: bad attribute")}));

    // With the log gone, the next conversion cannot read it and reports the failure.
    QFile::remove(log.fileName());
    w->ImportUserFile1->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QStringLiteral("Cannot open the conversion log ")));
    EXPECT_EQ(w->Memo1->Lines().size(), 3) << "the lines stay when the log cannot be read";
}

struct PasswordCase {
    const char* name;
    const char* returned;
    bool stored;
};

class PasswordRule : public MainWindow, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordRule, EightCharactersOrMoreOrEmptyReplaceTheStoredPassword)
{
    // A previous value, so a rejected password can be seen to leave it in place.
    TNewReg(ConfigFamily::AuthService)
        .WriteString(ConfigValues::EncryptionPassword.sectionName(), ConfigValues::EncryptionPassword.identName(),
                     QStringLiteral("Previous1"));
    QString title;
    ConsoleWindows::instance().password = [&](QWidget*, const QString& t) {
        title = t;
        return QString::fromUtf8(GetParam().returned);
    };
    auto w = started();
    w->EncryptionPassword1->trigger();
    // The password window is titled with the application name set in SetUp.
    EXPECT_EQ(title, QStringLiteral("Quillmarsh RADIUS Server"));
    EXPECT_EQ(authKeyValue(ConfigValues::EncryptionPassword),
              GetParam().stored ? QString::fromUtf8(GetParam().returned) : QStringLiteral("Previous1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordRule,
                         ::testing::Values(PasswordCase{"Seven", "abcdefg", false}, PasswordCase{"Eight", "abcdefgh", true},
                                           PasswordCase{"CancelGivesOne", "1", false},
                                           PasswordCase{"EmptyAfterPlainText", "", true},
                                           PasswordCase{"LongWithQuote", "pa'ss wörd; DROP", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- welcome message -----------------------------------------------------------

// Answers the companion library's editor when it appears: types text and presses OK
// (or Cancel when text is null).
void answerEditor(const QString& text, QString* shownText = nullptr, QString* shownTitle = nullptr)
{
    // Queued with zero delay, so it runs once the editor's modal loop is handling events.
    QTimer::singleShot(0, [=] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg) << "the editor is not shown";
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("MessageEdit"));
        ASSERT_TRUE(edit);
        if (shownText) *shownText = edit->text();
        if (shownTitle) *shownTitle = dlg->windowTitle();
        // A null text presses Cancel; an empty but non-null text would be typed and confirmed.
        if (text.isNull()) {
            dlg->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        } else {
            edit->setText(text);
            dlg->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        }
    });
}

class WelcomeMessage : public MainWindow {
protected:
    void useCompanionLibrary()
    {
        // The library is copied into the program directory, where the window looks for it; without
        // the copy the editor, About and support commands run without it.
        const QString lib = TestEnv::binDir() + QStringLiteral("/libHelpdk32.so");
        ASSERT_TRUE(QFile::exists(lib)) << lib.toStdString();
        ASSERT_TRUE(QFile::copy(lib, platform.programDirectory + QStringLiteral("libHelpdk32.so")));
    }
    void store(const QString& text)
    {
        TNewReg(ConfigFamily::AuthService)
            .WriteString(ConfigValues::WelcomeMessage.sectionName(), ConfigValues::WelcomeMessage.identName(), text);
    }
};

TEST_F(WelcomeMessage, WithoutTheLibraryTheReadTextIsWrittenBack)
{
    auto w = started();
    w->MsgButton->click();
    // With no library the text that was read is written back, here the default because nothing was
    // stored.
    EXPECT_EQ(authKeyValue(ConfigValues::WelcomeMessage), QStringLiteral("Welcome From Quillmarsh"));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "a missing library is silent";

    // A stored text longer than the buffer comes back whole.
    const QString longText = QString(300, QLatin1Char('x'));
    store(longText);
    w->AcceptMessage1->trigger();
    EXPECT_EQ(authKeyValue(ConfigValues::WelcomeMessage), longText);
}

TEST_F(WelcomeMessage, TheEditorChangesTheStoredText)
{
    useCompanionLibrary();
    auto w = started();
    store(QStringLiteral("Hello 'there'"));
    QString shown, title;
    // Quotes and non-ASCII text must reach the key unchanged.
    answerEditor(QStringLiteral("Grüß Gott; welcome"), &shown, &title);
    w->MsgButton->click();
    EXPECT_EQ(shown, QStringLiteral("Hello 'there'"));
    EXPECT_EQ(title, QStringLiteral("Quillmarsh RADIUS Server"));
    EXPECT_EQ(authKeyValue(ConfigValues::WelcomeMessage), QStringLiteral("Grüß Gott; welcome"));
}

TEST_F(WelcomeMessage, LongTextIsOfferedCutAtACharacterAndKeptOnCancel)
{
    useCompanionLibrary();
    auto w = started();
    // 253 ASCII bytes, then a two-byte character that would straddle byte 254.
    const QString longText = QString(253, QLatin1Char('a')) + QStringLiteral("éz");
    store(longText);
    QString shown;
    answerEditor(QString(), &shown);  // cancel
    w->AcceptMessage1->trigger();
    // The offered text stops after the 253 plain characters rather than splitting the two bytes of
    // é.
    EXPECT_EQ(shown, QString(253, QLatin1Char('a')));
    // Cancelling keeps the stored text, not the cut one the editor showed.
    EXPECT_EQ(authKeyValue(ConfigValues::WelcomeMessage), longText) << "cancelling keeps the stored text whole";

    // 254 ASCII bytes fit whole and are stored as typed.
    answerEditor(QString(253, QLatin1Char('a')) + QStringLiteral("b"));
    w->AcceptMessage1->trigger();
    EXPECT_EQ(authKeyValue(ConfigValues::WelcomeMessage), QString(253, QLatin1Char('a')) + QStringLiteral("b"));
}

TEST_F(WelcomeMessage, SupportAndAboutComeFromTheLibrary)
{
    auto w = started();
    w->About1->trigger();  // no library: nothing happens, nothing blocks
    useCompanionLibrary();
    QString aboutText;
    // The About box is read and closed from a zero-delay timer once its modal loop runs.
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        aboutText = dlg->findChild<QTextBrowser*>(QStringLiteral("AboutText"))->toPlainText();
        dlg->close();
    });
    w->About1->trigger();
    // The About text names these libraries and their licence.
    EXPECT_TRUE(aboutText.contains(QStringLiteral("LGPLv3")));
    EXPECT_TRUE(aboutText.contains(QStringLiteral("unixODBC")));
    EXPECT_TRUE(aboutText.contains(QStringLiteral("psqlODBC")));

    bool supportShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        // The support box is recognised by its object name.
        supportShown = dlg->objectName() == QStringLiteral("TSupportBox");
        dlg->close();
    });
    w->TechnicalSupport1->trigger();
    EXPECT_TRUE(supportShown);
}

// ---- help ------------------------------------------------------------------------

class RecordingHelp : public Help {
public:
    // Installs itself as help for as long as the object lives, and uninstalls itself on
    // destruction.
    RecordingHelp() { Help::setInstance(this); }
    ~RecordingHelp() override { Help::setInstance(nullptr); }
    void showContext(QWidget*, int context) override { calls << QStringLiteral("context %1").arg(context); }
    void showIndex(QWidget*, const QString& key) override { calls << QStringLiteral("index '%1'").arg(key); }
    QStringList calls;
};

TEST_F(MainWindow, HelpCommands)
{
    RecordingHelp help;
    auto w = make();
    w->Contents1->trigger();
    w->HelpButton->click();
    w->SearchForTopic1->trigger();
    // Contents and the help button both open context 1, and search opens the index with an empty
    // key.
    EXPECT_EQ(help.calls, QStringList({"context 1", "context 1", "index ''"}));
}

// ---- window position -------------------------------------------------------------

TEST_F(MainWindow, PositionIsStoredOnCloseAndRestoredNextTime)
{
    QPoint design;
    {
        auto w = make();
        // The position after construction, before anything is stored.
        design = w->pos();
        TRegIniFile console(QString::fromLatin1(ConfigValues::kConsoleKey));
        // -12345 is returned only when no Top value exists.
        EXPECT_EQ(console.ReadInteger(QStringLiteral("MainFrom"), QStringLiteral("Top"), -12345), -12345)
            << "nothing stored before the first close";
        w->show();
        // Moved 17 right and 23 down, so a restored position can be told from the design one.
        w->move(design + QPoint(17, 23));
        // Closing stores Top and Left in the MainFrom section of the console key.
        w->close();
        EXPECT_EQ(console.ReadInteger(QStringLiteral("MainFrom"), QStringLiteral("Top"), -1), design.y() + 23);
        EXPECT_EQ(console.ReadInteger(QStringLiteral("MainFrom"), QStringLiteral("Left"), -1), design.x() + 17);
    }
    auto again = make();
    // A new window reads the stored position when it is constructed.
    EXPECT_EQ(again->pos(), design + QPoint(17, 23));
}

TEST_F(MainWindow, AStoredPositionOffTheScreenComesBackOnIt)
{
    TRegIniFile console(QString::fromLatin1(ConfigValues::kConsoleKey));
    // Top 5000 and Left 6000 lie outside the available screen, which the window must move back
    // onto.
    console.WriteInteger(QStringLiteral("MainFrom"), QStringLiteral("Top"), 5000);
    console.WriteInteger(QStringLiteral("MainFrom"), QStringLiteral("Left"), 6000);
    auto w = make();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
}

TEST_F(MainWindow, UnreadablePositionLeavesTheDesignPosition)
{
    // The design position, taken from a window built before anything is stored.
    QPoint design = make()->pos();
    TRegIniFile console(QString::fromLatin1(ConfigValues::kConsoleKey));
    // A Top that is not a number gives no usable stored position, so the design position stays.
    console.WriteString(QStringLiteral("MainFrom"), QStringLiteral("Top"), QStringLiteral("not a number"));
    auto w = make();
    EXPECT_EQ(w->pos(), design);
}

}  // namespace
