#include "MainCommands.h"

#include "Clock.h"
#include "CompanionLibrary.h"
#include "ConfigValues.h"
#include "Dialogs.h"
#include "Helpdk32Buffer.h"
#include "ServiceControl.h"
#include "TDebugMemo.h"
#include "TNewReg.h"
#include "WaitCursor.h"

#include <QApplication>

namespace {
constexpr int ServiceWaitMs = 2000;
}

void MainCommands::users(QWidget* owner, ConsoleWindows::UsersPage page, ServiceControl* auth,
                         const AddLine& addDebugLine)
{
    const auto& run = ConsoleWindows::instance().users;
    if (!run) return;
    const bool nasModified = run(owner, page);
    if (nasModified && auth && auth->State() == ServiceControl::StateRunning)
        restartAuthentication(*auth, addDebugLine);
}

void MainCommands::restartAuthentication(ServiceControl& auth, const AddLine& addDebugLine)
{
    WaitCursor hourglass;
    addDebugLine(QStringLiteral("NAS database was modified, Authentication service needs to be restarted"));
    addDebugLine(QStringLiteral("Attempting to restart authentication service...."));
    // The state line is written whatever happens; a failure is reported after it.
    try {
        auth.Stop();
        auth.Start();
        Clock::instance().sleep(ServiceWaitMs);
        auth.QueryStatus();
        if (auth.State() != ServiceControl::StateRunning) {
            Clock::instance().sleep(ServiceWaitMs);
            // Read again so that the line reports the state reached after the
            // extra wait, not the one that made us wait.
            auth.QueryStatus();
        }
    } catch (...) {
        addDebugLine(QStringLiteral("Service state is ") + auth.StateName());
        throw;
    }
    addDebugLine(QStringLiteral("Service state is ") + auth.StateName());
}

void MainCommands::import(QWidget* owner, const QString& dataDir, TDebugMemo& memo)
{
    const auto& run = ConsoleWindows::instance().import;
    if (!run) return;
    if (!run(owner)) return;
    const QString log = dataDir + QStringLiteral("cvtlog.txt");
    QString error;
    if (!memo.LoadFromFile(log, &error))
        Dialogs::error(QStringLiteral("Cannot open the conversion log %1: %2").arg(log, error), owner);
}

void MainCommands::password(QWidget* owner)
{
    const auto& run = ConsoleWindows::instance().password;
    if (!run) return;
    TNewReg reg(ConfigFamily::AuthService);
    const QString text = run(owner, QApplication::applicationDisplayName());
    // Empty comes back only from an OK that stored every password as plain
    // text: keeping the old password then would make the users window and the
    // next change decipher plain text. 1 to 7 characters ("1" is cancel) never.
    if (text.size() >= MinPasswordLength || text.isEmpty())
        reg.WriteString(ConfigValues::EncryptionPassword.sectionName(), ConfigValues::EncryptionPassword.identName(),
                        text);
}

void MainCommands::welcomeMessage(QWidget* owner, const CompanionLibrary& library)
{
    const ConfigValue& value = ConfigValues::WelcomeMessage;
    TNewReg reg(ConfigFamily::AuthService);
    const QString stored = reg.ReadString(value);
    char buffer[HELPDK32_MESSAGE_SIZE];
    // A stored message longer than the buffer is cut at the last whole UTF-8
    // character that fits.
    Helpdk32Buffer::fill(stored, buffer);
    const QString offered = Helpdk32Buffer::read(buffer);
    library.GetNewMsg(owner, buffer, QApplication::applicationDisplayName());
    const QString edited = Helpdk32Buffer::read(buffer);
    // Unchanged (cancelled, or no library): the stored text goes back whole, so
    // opening the editor never shortens a long message by itself.
    reg.WriteString(value.sectionName(), value.identName(), edited == offered ? stored : edited);
}
