#pragma once
// The one place where the console's other windows plug into the main window.
// Each command of the main window asks this registry for its window; a command
// whose window is not installed does nothing. The console's program installs
// the real windows at start-up (InstallWindows.cpp beside main.cpp); tests
// install fakes.
//
// Every hook creates its window with the main window as owner (under the
// hourglass, WaitCursor.h), shows it modally and destroys it before returning.
#include <QString>
#include <functional>

class QWidget;

class ConsoleWindows {
public:
    // Pages of the User and NAS Configuration window.
    enum class UsersPage { Logon, Nas };
    // Pages of the authentication service settings window; Default leaves the
    // window's own first page (Service).
    enum class AuthSettingsPage { Default, Service, BlockedIP, AttackCheckFrequency };
    // Pages of the accounting window; Default is its Session Summary.
    enum class AccountingPage { Default, Service };

    // Runs the User and NAS Configuration window on a page. Returns true when
    // the NAS table was modified while it was open.
    std::function<bool(QWidget* owner, UsersPage page)> users;
    // Runs the import window. Returns true when a conversion ran (it then has
    // written the conversion log).
    std::function<bool(QWidget* owner)> import;
    // Runs the change-password dialog; returns the new password (at least 8
    // characters, or empty for plain text), or "1" on cancel.
    std::function<QString(QWidget* owner, const QString& title)> password;
    // The log viewer.
    std::function<void(QWidget* owner)> logs;
    // The Attributes, Values and Vendors window.
    std::function<void(QWidget* owner)> attributes;
    std::function<void(QWidget* owner, AuthSettingsPage page)> authSettings;
    std::function<void(QWidget* owner, AccountingPage page)> accounting;
    // Start-up: settles an encryption password a change left pending, saying
    // in the debug window what it did. No window.
    std::function<void(const std::function<void(const QString&)>& addDebugLine)> settlePendingPassword;

    static ConsoleWindows& instance();
    // Removes every hook (tests, between cases).
    void clear() { *this = ConsoleWindows(); }
};
