#pragma once
// Test environment: a private work directory per test program (set up by ctest,
// see tests/CMakeLists.txt), fresh databases behind fresh data source names on
// the real SQLite and PostgreSQL ODBC drivers.
#include <QMap>
#include <QString>
#include <ostream>
#include <string>

enum class TestDriver { SQLite, PostgreSQL };

std::string testDriverName(TestDriver d);  // "SQLite" / "PostgreSQL", for test names

class TestEnv {
public:
    // Called once by the test main: creates (emptied) work, home and instance dirs.
    static void prepare();

    static QString workDir();      // QRS_TEST_WORK
    static QString binDir();       // built programs (QRS_BIN_DIR)
    static QString sourceDir();    // project root (QRS_SOURCE_DIR)
    static QString pgSocketDir();  // the run's PostgreSQL cluster

    // A new empty database and a user data source `dsn` pointing at it.
    // Extra options are added to (or override) the data source's keys.
    static QString makeDsn(TestDriver d, const QString& dsn,
                           const QMap<QString, QString>& options = {});
    // The run's cluster asks the members of this role for their password and
    // trusts every other logon (scripts/pg-cluster.sh).
    static constexpr const char* PgPasswordGroup = "qrs_password_users";
    // A PostgreSQL data source as makeDsn makes it, whose database belongs to a
    // new role that must log on with `password`; returns the role, which is
    // also the data source's Username.
    static QString makePasswordDsn(const QString& dsn, const QString& password);
    // Writes one key of a user data source (the isolated odbc.ini).
    static void setDsnOption(const QString& dsn, const QString& key, const QString& value);
    // One key of a user data source; empty when absent.
    static QString dsnOption(const QString& dsn, const QString& key);
    // Runs one statement on a data source with plain ODBC (set-up and checks
    // that must not go through the code under test). Throws std::runtime_error.
    static void exec(const QString& dsn, const QString& sql);
    // First column of the first row as text, "NULL" for null, "" for no row.
    static QString scalar(const QString& dsn, const QString& sql);
};

// Instantiates a parameterised suite on both drivers (use in a file that
// includes gtest).
#define QRS_BOTH_DRIVERS(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                \
                             ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL), \
                             [](const auto& info) { return testDriverName(info.param); })

// Failure messages show texts, not their UTF-16 bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
