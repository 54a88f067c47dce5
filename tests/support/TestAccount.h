#pragma once
// System accounts of this test program's own, "qrs-<role>-<pid>": made with
// useradd on first use and removed with userdel when the program ends, passed
// or failed, so that test programs running at once never share or remove each
// other's. Accounts a killed program left behind are removed on the next use.
// Each joins the group that may reach the run's PostgreSQL server (ClientsGroup),
// when the test environment made it.
#include <QString>

class TestAccount {
public:
    static constexpr const char* ClientsGroup = "qrs-pg-clients";
    // The account for role (lower-case letters), created when missing; empty
    // with a reason when this run cannot make one (not root, useradd fails).
    // With home, a new account gets that folder (made, and given to it) as its
    // home, which programs run as it find their own files in, as after a log-on.
    static QString get(const QString& role, QString* reason, const QString& home = QString());
    // The name get() gives for role, whether or not it exists.
    static QString nameFor(const QString& role);
};
