#pragma once
// The main window's commands that run other windows and act on what they
// report, apart from the window itself. A command whose window is not
// installed in ConsoleWindows does nothing.
#include "ConsoleWindows.h"

#include <QString>
#include <functional>

class CompanionLibrary;
class ServiceControl;
class TDebugMemo;
class QWidget;

class MainCommands {
public:
    using AddLine = std::function<void(const QString&)>;

    // The User and NAS Configuration window on a page; a changed NAS table
    // restarts a running authentication service (auth may be null).
    static void users(QWidget* owner, ConsoleWindows::UsersPage page, ServiceControl* auth,
                      const AddLine& addDebugLine);
    // Stops and starts the service, waits for it and reports the state reached.
    static void restartAuthentication(ServiceControl& auth, const AddLine& addDebugLine);

    // The import window; after a conversion the debug window shows the
    // conversion log dataDir + "cvtlog.txt" in place of its lines.
    static void import(QWidget* owner, const QString& dataDir, TDebugMemo& memo);

    // The change-password dialog; a returned text of at least 8 characters,
    // or an empty one (the passwords are now stored as plain text), becomes
    // the database encryption password.
    static void password(QWidget* owner);
    static constexpr int MinPasswordLength = 8;

    // The welcome message editor of the companion library; the message is
    // written back in every case.
    static void welcomeMessage(QWidget* owner, const CompanionLibrary& library);
};
