/*
 * Builds and runs the console's main window: a white client area with two animated pictures under
 * a toolbar panel, state labels for the authentication and accounting services, a debug memo, and
 * File, View, Configure and Help menus. The constructor lays all of this out with most commands
 * disabled. FormCreate, called afterwards, opens both services, checks the service key, writes the
 * data sources to the memo, and only then enables the commands; it returns false when the console
 * should not go on. After a service opens, Timer1 polls it and updates its label and animation.
 * Menu and toolbar commands go through run(), which turns any exception into an error box, and
 * commands whose window hook is not installed are shown disabled with a hint.
 */
#include "TMainFrom.h"

#include "Clock.h"
#include "CompanionLibrary.h"
#include "ConsolePlatform.h"
#include "Dialogs.h"
#include "FileDialogs.h"
#include "Help.h"
#include "MainCommands.h"
#include "PrintDialogs.h"
#include "ServiceContract.h"
#include "ServiceStartup.h"
#include "TAnimated.h"
#include "TDebugMemo.h"
#include "TErrorDisplay.h"
#include "TFormPosition.h"
#include "TStartupForm.h"
#include "ToolbarIcons.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {
// Layout in pixels: the labels sit at 138 and the memo starts at 163, so the client needs at least
// 163 + 146 = 309 pixels of height.
constexpr int ClientWidth = 651;
constexpr int PanelHeight = 35;
constexpr int LabelTop = 138;
constexpr int MemoTop = 163;
constexpr int MemoHeight = 146;
const QColor Navy(0, 0, 128);
const QColor Running(0, 128, 0);
const QColor NotRunning(255, 0, 0);

// QLabel draws its text in the palette's WindowText role, so that role alone is recoloured.
void setTextColor(QLabel& label, const QColor& c)
{
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, c);
    label.setPalette(pal);
}

QFont stateFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    f.setBold(true);
    f.setItalic(true);
    return f;
}
}  // namespace

TMainFrom::TMainFrom(ConsolePlatform& platform, const DataSourceNames& dataSources, QWidget* parent)
    : QMainWindow(parent),
      ProgramDir(platform.programDir()),
      DataDir(platform.dataDir()),
      m_platform(platform),
      m_dataSources(dataSources),
      m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("MainFrom"));
    setWindowTitle(QStringLiteral("Quillmarsh RADIUS Server Managment"));
    buildControls();
    buildMenus();
    enableCommands(false);

    Timer1 = new QTimer(this);
    // The timer is only set up here; FormCreate starts it once a service object exists.
    Timer1->setInterval(PollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TMainFrom::Timer1Timer);

    // Design position: centred on the screen; a stored position wins.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Created after the design position is set, as TFormPosition expects, so a value that is not
    // stored falls back to the centred one.
    FormPosition1 = new TFormPosition(this, QStringLiteral("MainFrom"));
    FormPosition1->RestorePosition();
}

TMainFrom::~TMainFrom() = default;

void TMainFrom::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setAutoFillBackground(true);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    // The minimum size of 651x309 keeps the memo at its design height at least.
    client->setMinimumSize(ClientWidth, MemoTop + MemoHeight);
    setCentralWidget(client);

    Animated1 = new TAnimated(client);
    Animated2 = new TAnimated(client);
    for (TAnimated* a : {Animated1, Animated2}) {
        a->setAutoFillBackground(true);
        a->setFrameCount(9);
        a->setInterval(250);
        a->setPlay(false);
        a->setReverse(false);
        a->setLoop(true);
        a->setTransparentColor(Qt::white);
    }
    Animated1->setObjectName(QStringLiteral("Animated1"));
    Animated2->setObjectName(QStringLiteral("Animated2"));
    // Only the x position and the width are set here; FormCreate later moves the pictures to y -2
    // and makes them 139 high once their bitmap is loaded.
    Animated1->setGeometry(64, 0, 200, Animated1->height());
    Animated2->setGeometry(380, 0, 200, Animated2->height());
    Animated1->setFrame(1);
    Animated2->setFrame(7);

    // The toolbar panel lies over the top of the pictures, as the artwork expects.
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, ClientWidth, PanelHeight);
    Panel1->setAutoFillBackground(true);
    QPalette panel = Panel1->palette();
    panel.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    Panel1->setPalette(panel);

    // field is where the created button is stored for later use, and gapBefore is the extra space
    // left in front of it.
    struct ButtonSpec {
        QToolButton** field;
        const char* name;
        const char* hint;
        ToolbarIcons::Kind icon;
        int gapBefore;
    };
    const ButtonSpec buttons[] = {
        {&ImportButton, "ImportButton", "Import your old UNIX Radius User Database", ToolbarIcons::Import, 0},
        {&ExitButton, "ExitButton", "Exit", ToolbarIcons::Exit, 0},
        {&LogButton, "LogButton", "View database log entries", ToolbarIcons::Log, 8},
        {&UsersButton1, "UsersButton1", "Configure User Database", ToolbarIcons::Users, 0},
        {&AttButton, "AttButton", "Configure Attributes, Vendors", ToolbarIcons::Attributes, 0},
        {&BlockButton, "BlockButton", "Configure Blocked IP Addresses", ToolbarIcons::Block, 0},
        {&MsgButton, "MsgButton", "Edit Accept Message", ToolbarIcons::Message, 0},
        {&HelpButton, "HelpButton", "Open Help", ToolbarIcons::Help, 8},
    };
    // Buttons are 30 wide with a gap of 1: Import at 4, Exit at 35, Log at 66 + 8 = 74, then 105,
    // 136, 167 and 198, and Help at 229 + 8 = 237.
    int x = 4;
    for (const ButtonSpec& b : buttons) {
        x += b.gapBefore;
        auto* button = new QToolButton(Panel1);
        button->setObjectName(QString::fromLatin1(b.name));
        // Centred vertically: (35 - 26) / 2 = 4 after integer division.
        button->setGeometry(x, (PanelHeight - 26) / 2, 30, 26);
        button->setAutoRaise(true);
        button->setIcon(ToolbarIcons::icon(b.icon));
        button->setToolTip(QString::fromLatin1(b.hint));
        // The status tip keeps the plain hint, and disableMissingWindows rebuilds the tooltip from
        // it.
        button->setStatusTip(QString::fromLatin1(b.hint));
        *b.field = button;
        x += 30 + 1;
    }
    connect(ImportButton, &QToolButton::clicked, this, [this] { ImportCommand(); });
    connect(ExitButton, &QToolButton::clicked, this, &QWidget::close);
    // The hook is looked up on each click, so a missing hook makes the click do nothing, and run()
    // turns a failure into an error box instead of letting it leave the slot.
    connect(LogButton, &QToolButton::clicked, this, [this] {
        run([this] { if (const auto& w = ConsoleWindows::instance().logs) w(this); });
    });
    connect(UsersButton1, &QToolButton::clicked, this,
            [this] { UsersCommand(ConsoleWindows::UsersPage::Logon); });
    connect(AttButton, &QToolButton::clicked, this, [this] {
        run([this] { if (const auto& w = ConsoleWindows::instance().attributes) w(this); });
    });
    connect(BlockButton, &QToolButton::clicked, this, [this] {
        run([this] {
            if (const auto& w = ConsoleWindows::instance().authSettings)
                w(this, ConsoleWindows::AuthSettingsPage::Default);
        });
    });
    connect(MsgButton, &QToolButton::clicked, this, [this] { AcceptMessageCommand(); });
    connect(HelpButton, &QToolButton::clicked, this, [this] { HelpContents(); });

    const QFont font = stateFont();
    auto makeLabel = [&](const char* name, const QString& text, const QColor& colour) {
        auto* l = new QLabel(text, client);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        setTextColor(*l, colour);
        return l;
    };
    Label1 = makeLabel("Label1", QStringLiteral("Authentication -"), Navy);
    AuthServiceLabel = makeLabel("AuthServiceLabel", QStringLiteral("Stopped"), NotRunning);
    Label2 = makeLabel("Label2", QStringLiteral("Accounting - "), Navy);
    AccServiceLabel = makeLabel("AccServiceLabel", QStringLiteral("Stopped"), NotRunning);
    // Caption labels are as wide as their text plus 6 and as high as a line plus 2; each state
    // label starts 4 pixels past its caption's right edge.
    const QFontMetrics fm(font);
    const int labelHeight = fm.height() + 2;
    Label1->setGeometry(64, LabelTop, fm.horizontalAdvance(Label1->text()) + 6, labelHeight);
    AuthServiceLabel->setGeometry(Label1->geometry().right() + 4, LabelTop, 150, labelHeight);
    Label2->setGeometry(380, LabelTop, fm.horizontalAdvance(Label2->text()) + 6, labelHeight);
    AccServiceLabel->setGeometry(Label2->geometry().right() + 4, LabelTop, 150, labelHeight);

    Memo1 = new TDebugMemo(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont memoFont = Memo1->font();
    memoFont.setPixelSize(15);
    Memo1->setFont(memoFont);
    Memo1->setGeometry(0, MemoTop, ClientWidth, MemoHeight);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // These popup entries call the same functions as the File menu entries but are not in
    // enableCommands' list, so they stay enabled before FormCreate finishes.
    PrintWindow1 = PopupMenu1->addAction(QStringLiteral("&Print Window"), this, [this] { PrintDebugWindow(); });
    SaveToFile1 = PopupMenu1->addAction(QStringLiteral("&Save to File..."), this, [this] { SaveDebugWindow(); });
    PopupMenu1->addSeparator();
    // Nothing is attached to this entry; it is shown disabled so that it does
    // not look like a command that silently fails.
    StartDebugging1 = PopupMenu1->addAction(QStringLiteral("&Start Debugging"));
    StartDebugging1->setEnabled(false);
    // A custom policy replaces the memo's own context menu; the click point is mapped from memo
    // coordinates to global ones for popup().
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });

    setStatusBar(new QStatusBar(this));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
}

// A shortcut is set only when keys is not empty, and the command is captured by value so that
// run() can invoke it each time the action is triggered.
QAction* TMainFrom::addCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                               const std::function<void()>& command)
{
    QAction* a = menu->addAction(text);
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, [this, command] { run(command); });
    return a;
}

void TMainFrom::buildMenus()
{
    using P = ConsoleWindows::AuthSettingsPage;
    using A = ConsoleWindows::AccountingPage;
    // These helpers return closures that each capture one page, so several entries can share a
    // hook and open it at different pages; the hook is looked up when the entry is chosen.
    auto authSettings = [this](P page) {
        return [this, page] { if (const auto& w = ConsoleWindows::instance().authSettings) w(this, page); };
    };
    auto accounting = [this](A page) {
        return [this, page] { if (const auto& w = ConsoleWindows::instance().accounting) w(this, page); };
    };
    auto attributes = [this] { if (const auto& w = ConsoleWindows::instance().attributes) w(this); };

    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    ImportUserFile1 = addCommand(FileMenu, QStringLiteral("&Import User File"), QKeySequence(Qt::CTRL | Qt::Key_I),
                                 [this] { ImportCommand(); });
    PrinterSetup1 = addCommand(FileMenu, QStringLiteral("Printer Setup..."), {}, [this] { PrinterSetupCommand(); });
    PrintDebugWindow1 = addCommand(FileMenu, QStringLiteral("&Print Debug Window"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                   [this] { PrintDebugWindow(); });
    SaveDebugWindow1 = addCommand(FileMenu, QStringLiteral("&Save Debug Window to File"), {},
                                  [this] { SaveDebugWindow(); });
    FileMenu->addSeparator();
    Exit1 = addCommand(FileMenu, QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { close(); });

    ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    LogDatabases1 = addCommand(ViewMenu, QStringLiteral("&Log Databases"), QKeySequence(Qt::CTRL | Qt::Key_L),
                               [this] { if (const auto& w = ConsoleWindows::instance().logs) w(this); });
    // Ctrl+A stays with the sessions; Attributes takes Ctrl+Shift+A (one key, one command).
    AccountSessions1 = addCommand(ViewMenu, QStringLiteral("&Account Sessions"), QKeySequence(Qt::CTRL | Qt::Key_A),
                                  accounting(A::Default));

    ConfigureMenu = menuBar()->addMenu(QStringLiteral("&Configure"));
    UserDatabase1 = addCommand(ConfigureMenu, QStringLiteral("&User Database"), {},
                               [this] { UsersCommand(ConsoleWindows::UsersPage::Logon); });
    NASDatabase1 = addCommand(ConfigureMenu, QStringLiteral("&NAS Database"), {},
                              [this] { UsersCommand(ConsoleWindows::UsersPage::Nas); });
    EncryptionPassword1 = addCommand(ConfigureMenu, QStringLiteral("Database Encryption &Password"), {},
                                     [this] { PasswordCommand(); });
    ConfigureMenu->addSeparator();
    Attributes1 = addCommand(ConfigureMenu, QStringLiteral("&Attributes..."),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), attributes);
    // Vendors opens the same attributes hook as Attributes.
    Vendors1 = addCommand(ConfigureMenu, QStringLiteral("&Vendors..."), QKeySequence(Qt::CTRL | Qt::Key_V), attributes);
    ConfigureMenu->addSeparator();
    AuthenticationService1 = addCommand(ConfigureMenu, QStringLiteral("Authentication &Service"),
                                        QKeySequence(Qt::CTRL | Qt::Key_S), authSettings(P::Service));
    AccountingService1 = addCommand(ConfigureMenu, QStringLiteral("A&ccounting Service"), {}, accounting(A::Service));
    BlockedIPAddresses1 = addCommand(ConfigureMenu, QStringLiteral("&Blocked IP Addresses"),
                                     QKeySequence(Qt::CTRL | Qt::Key_B), authSettings(P::BlockedIP));
    AttackCheckFrequency1 = addCommand(ConfigureMenu, QStringLiteral("Attack Check &Frequency"),
                                       QKeySequence(Qt::CTRL | Qt::Key_F), authSettings(P::AttackCheckFrequency));
    AcceptMessage1 = addCommand(ConfigureMenu, QStringLiteral("Authentication Accept &Message"),
                                QKeySequence(Qt::CTRL | Qt::Key_M), [this] { AcceptMessageCommand(); });

    // A disabled entry's hint says why it is disabled.
    for (QMenu* m : {FileMenu, ViewMenu, ConfigureMenu}) m->setToolTipsVisible(true);

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    Contents1 = addCommand(HelpMenu, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1), [this] { HelpContents(); });
    SearchForTopic1 = addCommand(HelpMenu, QStringLiteral("&Search For Topic"), {}, [this] { HelpSearch(); });
    HelpMenu->addSeparator();
    TechnicalSupport1 = addCommand(HelpMenu, QStringLiteral("&Obtaining Technical Support..."), {},
                                   [this] { SupportCommand(); });
    About1 = addCommand(HelpMenu, QStringLiteral("&About..."), {}, [this] { AboutCommand(); });
}

// Exit, Help, Printer Setup and the whole Help menu are never listed here, so they stay usable
// before FormCreate and after a failed start.
void TMainFrom::enableCommands(bool on)
{
    for (QToolButton* b : {ImportButton, LogButton, UsersButton1, AttButton, BlockButton, MsgButton})
        b->setEnabled(on);
    // The menus' own entries follow their menu, so that a disabled menu's
    // shortcuts do nothing either.
    for (QMenu* m : {ViewMenu, ConfigureMenu}) {
        m->menuAction()->setEnabled(on);
        for (QAction* a : m->actions()) a->setEnabled(on);
    }
    for (QAction* a : {ImportUserFile1, PrintDebugWindow1, SaveDebugWindow1}) a->setEnabled(on);
    // This has to come after the blanket enable, because it switches back off the commands whose
    // hook is missing.
    if (on) disableMissingWindows();
}

void TMainFrom::disableMissingWindows()
{
    // A command whose window is not installed (InstallWindows.cpp) would do
    // nothing when chosen: it is shown disabled, with a hint saying why.
    // Installing the window's hook is all it takes to enable it.
    const ConsoleWindows& hooks = ConsoleWindows::instance();
    // Each row ties one hook to its menu entries and toolbar buttons; MsgButton and AcceptMessage1
    // have no row, so they follow enableCommands alone.
    const struct {
        bool installed;
        QList<QAction*> entries;
        QList<QToolButton*> buttons;
    } commands[] = {
        {bool(hooks.import), {ImportUserFile1}, {ImportButton}},
        {bool(hooks.authSettings), {AuthenticationService1, BlockedIPAddresses1, AttackCheckFrequency1}, {BlockButton}},
        {bool(hooks.logs), {LogDatabases1}, {LogButton}},
        {bool(hooks.users), {UserDatabase1, NASDatabase1}, {UsersButton1}},
        {bool(hooks.attributes), {Attributes1, Vendors1}, {AttButton}},
        {bool(hooks.accounting), {AccountSessions1, AccountingService1}, {}},
        {bool(hooks.password), {EncryptionPassword1}, {}},
    };
    const QString hint = QString::fromLatin1(NotAvailableHint);
    for (const auto& c : commands) {
        for (QAction* a : c.entries) {
            a->setEnabled(c.installed);
            // Installed entries get an empty hint, so an entry that was enabled again loses any
            // earlier hint.
            a->setToolTip(c.installed ? QString() : hint);
            a->setStatusTip(c.installed ? QString() : hint);
        }
        for (QToolButton* b : c.buttons) {
            // The Log button's tooltip, for example, becomes "View database log entries ("
            // followed by the hint and ")".
            b->setEnabled(c.installed);
            // The status tip keeps the button's own hint.
            b->setToolTip(c.installed ? b->statusTip() : b->statusTip() + QStringLiteral(" (") + hint + QLatin1Char(')'));
        }
    }
}

// Returns false without a message on AccessDenied, and after an Access Denied box on
// SecurityFailed or when the service key cannot be opened.
bool TMainFrom::FormCreate()
{
    // The splash screen is local, so it goes away when FormCreate returns; processEvents lets it
    // paint before the work below.
    TStartupForm splash;
    splash.show();
    QCoreApplication::processEvents();

    for (TAnimated* a : {Animated1, Animated2}) {
        a->move(a->x(), -2);
        a->resize(a->width(), 139);
        // DataDir is joined directly to the file name, so it must end with a separator.
        a->loadBitmap(DataDir + QStringLiteral("nas.bmp"));
    }
    // The pictures now start at y -2 and overlap the panel, which is raised again so the toolbar
    // stays on top.
    Panel1->raise();
    Clock::instance().sleep(1000);

    const auto addLine = [this](const QString& line) { AddDebugLine(line); };
    struct Step {
        const RadiusService& service;
        const ServiceStartup::Lines& lines;
        std::unique_ptr<ServiceControl>& field;
        QLabel* label;
    };
    // Authentication is opened before accounting; if the first is refused, the second is never
    // tried.
    const Step steps[] = {
        {ServiceContract::Authentication, ServiceStartup::AuthenticationLines, AuthService, AuthServiceLabel},
        {ServiceContract::Accounting, ServiceStartup::AccountingLines, AcctService, AccServiceLabel},
    };
    const auto noPermission = [] {
        Dialogs::instance().messageBox(nullptr, QStringLiteral("You do not have permission to configure the RADIUS Server."),
                                       QStringLiteral("Access Denied"), Dialogs::Error, Dialogs::OkOnly);
    };
    for (const Step& step : steps) {
        ServiceStartup::Result r = ServiceStartup::open(m_platform, step.service, step.lines, addLine);
        if (r.outcome == ServiceStartup::Outcome::AccessDenied) return false;
        if (r.outcome == ServiceStartup::Outcome::SecurityFailed) {
            noPermission();
            return false;
        }
        // r.service may be null; the timer starts once any service object exists, and a second
        // start only restarts it.
        step.field = std::move(r.service);
        if (step.field) Timer1->start();
        // The timer never polls a service that returned no object, so "Not Installed" stays on its
        // label.
        if (r.outcome == ServiceStartup::Outcome::OpenFailed) step.label->setText(QStringLiteral("Not Installed"));
    }

    QString error;
    if (!m_platform.openServiceKey(&error)) {
        noPermission();
        return false;
    }

    // Each name with the database behind it: the name alone does not tell
    // which file or server is being edited.
    const auto withDatabase = [](const QString& name, const QString& database) {
        return database.isEmpty() ? name : name + QStringLiteral(" (") + database + QLatin1Char(')');
    };
    AddDebugLine(QStringLiteral("Looking up Logon Names from ODBC Datasource: ") +
                 withDatabase(m_dataSources.NameDS, m_dataSources.NameDatabase));
    AddDebugLine(QStringLiteral("From Table ") + m_dataSources.NameTable + QStringLiteral(", Column ") +
                 m_dataSources.NameCol);
    AddDebugLine(QString());
    AddDebugLine(QStringLiteral("Looking up RADIUS User Attributes from ODBC Datasource: ") +
                 withDatabase(m_dataSources.RADIUSDS, m_dataSources.RADIUSDatabase));
    // The optional hook reports through the memo and runs before the commands are enabled.
    if (const auto& settle = ConsoleWindows::instance().settlePendingPassword) settle(addLine);

    enableCommands(true);
    return true;
}

void TMainFrom::AddDebugLine(const QString& text) { Memo1->AddDebugLine(text); }

void TMainFrom::pollService(ServiceControl& service, TAnimated& animation, QLabel& label)
{
    // The status is refreshed before StateName() and State() are read; an exception from here
    // reaches Timer1Timer's catch.
    service.QueryStatus();
    label.setText(service.StateName());
    if (service.State() == ServiceControl::StateRunning) {
        animation.setPlay(true);
        setTextColor(label, Running);
    } else {
        // Stopping also resets the picture to frame 0, so a stopped service always shows the same
        // frame.
        animation.setPlay(false);
        animation.setFrame(0);
        setTextColor(label, NotRunning);
    }
}

void TMainFrom::Timer1Timer()
{
    // While the error box of a failed poll is open the timer keeps firing;
    // those polls are skipped instead of stacking up error boxes.
    if (m_polling) return;
    // The flag is cleared after the catch, which swallows everything, so a failed poll cannot
    // leave polling switched off; if the authentication poll throws, accounting is skipped for
    // that tick.
    m_polling = true;
    try {
        if (AuthService) pollService(*AuthService, *Animated1, *AuthServiceLabel);
        if (AcctService) pollService(*AcctService, *Animated2, *AccServiceLabel);
    } catch (...) {
        TErrorDisplay::showCurrent(this);
    }
    m_polling = false;
}

// Catches exceptions of any type, not only std::exception, and hands the current one to
// TErrorDisplay with this window as parent.
void TMainFrom::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (...) {
        TErrorDisplay::showCurrent(this);
    }
}

void TMainFrom::ImportCommand()
{
    run([this] { MainCommands::import(this, DataDir, *Memo1); });
}

void TMainFrom::PrinterSetupCommand()
{
    // Not wrapped in run(); it edits m_printer, which PrintDebugWindow then prints with.
    PrintDialogs::instance().printerSetup(this, m_printer);
}

void TMainFrom::PrintDebugWindow()
{
    // A cancelled print dialog prints nothing.
    if (!PrintDialogs::instance().print(this, m_printer)) return;
    WaitCursor hourglass;
    Memo1->PrintTo(m_printer);
}

void TMainFrom::SaveDebugWindow()
{
    // With an empty memo, only the information box appears and no file dialog is opened.
    if (Memo1->Lines().isEmpty()) {
        Dialogs::instance().messageBox(this, QStringLiteral("Nothing to Save. Select View|Debug from main menu."),
                                       QStringLiteral("RADIUS Server"), Dialogs::Information, Dialogs::OkOnly);
        return;
    }
    // Both spellings of the extension: file names are case-sensitive here.
    const QString name = FileDialogs::instance().saveFileName(
        this, QStringLiteral("Save Debug Window"), QStringLiteral("Text files (*.TXT *.txt)"), QStringLiteral("TXT"));
    // A cancelled file dialog returns an empty name, and nothing is written.
    if (name.isEmpty()) return;
    QString error;
    // A failed save reports both the file name and the error text.
    if (!Memo1->SaveToFile(name, &error))
        Dialogs::error(QStringLiteral("Cannot save the debug window to %1: %2").arg(name, error), this);
}

void TMainFrom::UsersCommand(ConsoleWindows::UsersPage page)
{
    run([this, page] {
        // AuthService.get() is null when the authentication service did not open, and it is passed
        // on as it is.
        MainCommands::users(this, page, AuthService.get(), [this](const QString& l) { AddDebugLine(l); });
    });
}

void TMainFrom::PasswordCommand()
{
    run([this] { MainCommands::password(this); });
}

void TMainFrom::AcceptMessageCommand()
{
    // A CompanionLibrary is built from ProgramDir on each call, as in SupportCommand and
    // AboutCommand.
    run([this] { MainCommands::welcomeMessage(this, CompanionLibrary(ProgramDir)); });
}

// Context 1 is the page THelpViewer puts at the top of its contents list.
void TMainFrom::HelpContents() { Help::instance().showContext(this, 1); }

// An empty key shows the index for an empty filter and, if no page is open yet, the contents page.
void TMainFrom::HelpSearch() { Help::instance().showIndex(this, QString()); }

void TMainFrom::SupportCommand() { CompanionLibrary(ProgramDir).ShowSupport(this); }

void TMainFrom::AboutCommand() { CompanionLibrary(ProgramDir).ShowAbout(this); }

void TMainFrom::closeEvent(QCloseEvent* event)
{
    // The position is saved before the base class handles the close.
    FormPosition1->SavePosition();
    QMainWindow::closeEvent(event);
}

void TMainFrom::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The debug window takes the width and whatever height the window is given.
    if (QWidget* client = centralWidget()) {
        Panel1->resize(client->width(), PanelHeight);
        // The memo height is max(146, client height - 163): a 400-pixel client gives 237, and
        // anything under 309 keeps 146.
        Memo1->setGeometry(0, MemoTop, client->width(), qMax(MemoHeight, client->height() - MemoTop));
    }
}
