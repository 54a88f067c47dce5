/*
 * Gives each test program a private set of folders and data sources on the real ODBC drivers.
 * prepare() points the work, instance, odbc.ini and home variables at a folder named after the
 * process when ctest has not set them, empties that folder and leaves an empty odbc.ini, so it
 * must run before any data source is made. makeDsn writes a data source key by key through the
 * ODBC installer calls, backed by a new SQLite file or by a new PostgreSQL database made over an
 * administrator RawConn. makePasswordDsn builds on makeDsn. exec and scalar open a fresh RawConn
 * for each call and close it on return.
 */
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <stdexcept>

std::string testDriverName(TestDriver d)
{
    return d == TestDriver::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {
// A variable that is set but empty counts as unset, so the fallback is taken in both cases.
QString env(const char* name, const QString& fallback = {})
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Only the first diagnostic record is read: state holds the five-character SQLSTATE plus its
// terminator, and a longer message is cut at the buffer.
std::string diag(SQLSMALLINT type, SQLHANDLE h)
{
    SQLCHAR state[6] = {0}, msg[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len)))
        return std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(msg);
    return "no diagnostic";
}

// Plain ODBC connection for set-up work, by connection string.
struct RawConn {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    explicit RawConn(const QString& connStr)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // ODBC needs the version attribute on the environment before a connection handle is taken
        // from it.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        const QByteArray cs = connStr.toUtf8();
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)cs.constData(), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            const std::string d = diag(SQL_HANDLE_DBC, dbc);
            // The destructor does not run when the constructor throws, so the handles are freed
            // here first.
            cleanup();
            throw std::runtime_error("connect " + cs.toStdString() + ": " + d);
        }
    }
    ~RawConn() { cleanup(); }
    // Each handle is nulled after it is freed, so a second call from the destructor does nothing.
    void cleanup()
    {
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
    }
    QString run(const QString& sql, bool wantValue)
    {
        SQLHSTMT st;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QByteArray q = sql.toUtf8();
        SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)q.constData(), SQL_NTS);
        // SQL_NO_DATA is not a failure: ODBC returns it for a searched UPDATE or DELETE that
        // touches no row.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            const std::string d = diag(SQL_HANDLE_STMT, st);
            SQLFreeHandle(SQL_HANDLE_STMT, st);
            throw std::runtime_error(q.toStdString() + ": " + d);
        }
        QString out;
        // Only the first column of the first row is read. With no row, out stays empty, and a
        // value is cut at 4095 bytes.
        if (wantValue && SQL_SUCCEEDED(SQLFetch(st))) {
            char buf[4096];
            SQLLEN ind = 0;
            SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
            out = ind == SQL_NULL_DATA ? QStringLiteral("NULL") : QString::fromUtf8(buf);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return out;
    }
};

// Connects through the run's socket folder as postgres with no password. This relies on the
// cluster trusting logons outside PgPasswordGroup.
QString pgConnStr(const QString& db)
{
    return QStringLiteral("Driver=PostgreSQL;Servername=%1;Database=%2;Username=postgres")
        .arg(TestEnv::pgSocketDir(), db);
}
}  // namespace

void TestEnv::prepare()
{
    // Run by hand rather than by ctest: still never touch the administrator's
    // instance directory, odbc.ini or home.
    if (qEnvironmentVariableIsEmpty("QRS_TEST_WORK")) {
        // The process id keeps programs started by hand at the same time in separate folders, e.g.
        // /tmp/qrs-test-4242.
        const QString work = QDir::tempPath() + "/qrs-test-" + QString::number(QCoreApplication::applicationPid());
        qputenv("QRS_TEST_WORK", work.toUtf8());
        qputenv("QRS_INSTANCE_DIR", (work + "/instance").toUtf8());
        qputenv("ODBCINI", (work + "/odbc.ini").toUtf8());
        qputenv("HOME", (work + "/home").toUtf8());
    }
    const QString work = workDir();
    // Whatever an earlier run with the same folder left behind is removed before the folders are
    // made again.
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/home");
    // ctest may set only some of these variables, so each path falls back to its place under the
    // work folder.
    QDir().mkpath(env("QRS_INSTANCE_DIR", work + "/instance"));
    QFile f(env("ODBCINI", work + "/odbc.ini"));
    // Truncate empties an existing odbc.ini and creates a missing one, so no data source from an
    // earlier run survives.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString TestEnv::workDir() { return env("QRS_TEST_WORK", QDir::tempPath() + "/qrs-test"); }
QString TestEnv::binDir() { return env("QRS_BIN_DIR"); }
QString TestEnv::sourceDir() { return env("QRS_SOURCE_DIR"); }
// The socket folder is read from the pg-dir file under QRS_TESTENV. The result is empty when that
// file cannot be opened.
QString TestEnv::pgSocketDir()
{
    QFile f(env("QRS_TESTENV") + "/pg-dir");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

void TestEnv::setDsnOption(const QString& dsn, const QString& key, const QString& value)
{
    SQLWritePrivateProfileString(dsn.toUtf8().constData(), key.toUtf8().constData(),
                                 value.toUtf8().constData(), "odbc.ini");
}

QString TestEnv::dsnOption(const QString& dsn, const QString& key)
{
    char buf[1024] = {0};
    // A missing key or data source gives the empty default, and a value is cut at 1023 bytes.
    SQLGetPrivateProfileString(dsn.toUtf8().constData(), key.toUtf8().constData(), "", buf, sizeof buf, "odbc.ini");
    return QString::fromUtf8(buf);
}

QString TestEnv::makeDsn(TestDriver d, const QString& dsn, const QMap<QString, QString>& options)
{
    QMap<QString, QString> keys;
    if (d == TestDriver::SQLite) {
        const QString file = workDir() + "/" + dsn + ".db";
        // A reused data source name must start on an empty database, so the file and its WAL side
        // files go first.
        QFile::remove(file);
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        keys = {{"Driver", "SQLite3"}, {"Database", file}, {"JournalMode", "WAL"},
                {"Timeout", "10000"}};
    } else {
        // A database per data source keeps test programs apart in the one cluster.
        const QString db = ("t_" + QUuid::createUuid().toString(QUuid::Id128)).left(40).toLower();
        // The name is t_ plus 32 hex digits, 34 characters in all. It is lower-cased because
        // PostgreSQL folds the unquoted name in CREATE DATABASE to lower case.
        RawConn admin(pgConnStr("postgres"));
        admin.run("CREATE DATABASE " + db, false);
        keys = {{"Driver", "PostgreSQL"}, {"Servername", pgSocketDir()}, {"Database", db},
                {"Username", "postgres"}, {"UpdatableCursors", "1"}};
    }
    // Options are applied after the defaults, so a key given in both gets the option's value.
    for (auto it = options.begin(); it != options.end(); ++it) keys[it.key()] = it.value();
    for (auto it = keys.begin(); it != keys.end(); ++it) setDsnOption(dsn, it.key(), it.value());
    return dsn;
}

// The database is made as postgres first. The role is created afterwards and then given ownership
// of it.
QString TestEnv::makePasswordDsn(const QString& dsn, const QString& password)
{
    const QString role = ("pw_" + QUuid::createUuid().toString(QUuid::Id128)).left(40).toLower();
    makeDsn(TestDriver::PostgreSQL, dsn, {{"Username", role}});
    QString quoted = password;
    // Doubling the quotes keeps the password inside the SQL string literal, e.g. it's becomes
    // it''s.
    quoted.replace('\'', "''");
    RawConn admin(pgConnStr("postgres"));
    admin.run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3").arg(role, quoted, PgPasswordGroup),
              false);
    // makeDsn returns only the name, so the database is read back from the data source's keys.
    admin.run(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(dsnOption(dsn, "Database"), role), false);
    return role;
}

// Each call opens and closes its own connection through the data source. A failed connect and a
// failed statement both throw.
void TestEnv::exec(const QString& dsn, const QString& sql)
{
    RawConn c("DSN=" + dsn);
    c.run(sql, false);
}

QString TestEnv::scalar(const QString& dsn, const QString& sql)
{
    RawConn c("DSN=" + dsn);
    return c.run(sql, true);
}
