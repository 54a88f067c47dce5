#pragma once
// The console's main window: toolbar, the live state of both services with an
// animation each, the debug window, and the menus that open every other window.
#include "ConsoleWindows.h"
#include "DataSourceNames.h"
#include "ServiceControl.h"

#include <QMainWindow>
#include <QPrinter>
#include <functional>
#include <memory>

class ConsolePlatform;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TAnimated;
class TDebugMemo;
class TFormPosition;

class TMainFrom : public QMainWindow {
    Q_OBJECT
public:
    // The window's position is restored here, before FormCreate runs.
    TMainFrom(ConsolePlatform& platform, const DataSourceNames& dataSources, QWidget* parent = nullptr);
    ~TMainFrom() override;

    // The start-up sequence. False when the program must end (access to a
    // service denied, or no permission on the service key); the reason has
    // been shown.
    bool FormCreate();

    void AddDebugLine(const QString& text);
    // One poll of both services' states (Timer1, every 1000 ms).
    void Timer1Timer();

    // Commands.
    void ImportCommand();
    void PrinterSetupCommand();
    void PrintDebugWindow();
    void SaveDebugWindow();
    void UsersCommand(ConsoleWindows::UsersPage page);
    void PasswordCommand();
    void AcceptMessageCommand();
    void HelpContents();
    void HelpSearch();
    void SupportCommand();
    void AboutCommand();

    // Opened services (null when not opened).
    std::unique_ptr<ServiceControl> AuthService;
    std::unique_ptr<ServiceControl> AcctService;
    QString ProgramDir;  // program's directory: service executables, companion library
    QString DataDir;     // instance directory: nas.bmp, cvtlog.txt

    // Controls.
    QWidget* Panel1;
    QToolButton* ImportButton;
    QToolButton* ExitButton;
    QToolButton* LogButton;
    QToolButton* UsersButton1;
    QToolButton* AttButton;
    QToolButton* BlockButton;
    QToolButton* MsgButton;
    QToolButton* HelpButton;
    TAnimated* Animated1;
    TAnimated* Animated2;
    QLabel* Label1;
    QLabel* AuthServiceLabel;
    QLabel* Label2;
    QLabel* AccServiceLabel;
    TDebugMemo* Memo1;
    QMenu* PopupMenu1;
    QTimer* Timer1;
    TFormPosition* FormPosition1;

    QMenu* FileMenu;
    QMenu* ViewMenu;
    QMenu* ConfigureMenu;
    QMenu* HelpMenu;
    QAction* ImportUserFile1;
    QAction* PrinterSetup1;
    QAction* PrintDebugWindow1;
    QAction* SaveDebugWindow1;
    QAction* Exit1;
    QAction* LogDatabases1;
    QAction* AccountSessions1;
    QAction* UserDatabase1;
    QAction* NASDatabase1;
    QAction* EncryptionPassword1;
    QAction* Attributes1;
    QAction* Vendors1;
    QAction* AuthenticationService1;
    QAction* AccountingService1;
    QAction* BlockedIPAddresses1;
    QAction* AttackCheckFrequency1;
    QAction* AcceptMessage1;
    QAction* Contents1;
    QAction* SearchForTopic1;
    QAction* TechnicalSupport1;
    QAction* About1;
    QAction* PrintWindow1;
    QAction* SaveToFile1;
    QAction* StartDebugging1;

    static constexpr int PollIntervalMs = 1000;
    // The hint of a command whose window this build does not install.
    static constexpr const char* NotAvailableHint = "Not available in this version of the console";

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void enableCommands(bool on);
    void disableMissingWindows();
    void pollService(ServiceControl& service, TAnimated& animation, QLabel& label);
    // Runs a command; an error it does not handle itself goes to the error display.
    void run(const std::function<void()>& command);
    QAction* addCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                        const std::function<void()>& command);

    ConsolePlatform& m_platform;
    DataSourceNames m_dataSources;
    QPrinter m_printer;
    bool m_polling = false;
};
