/*
 * Direct ODBC 2.x calls on one connection, with every failure turned into a std::runtime_error.
 * The constructor allocates the environment and connection and connects; exec and scalar each
 * allocate their own statement and drop it on every path, including a throw from check. check
 * fetches the first diagnostic for the given handles. connectStreaming opens an extra connection
 * on the same environment, which the caller must release before this object goes.
 */
#include "RawOdbc.h"

#include <sqlext.h>

RawOdbc::RawOdbc(const QString& dsn)
{
    SQLAllocEnv(&m_env);
    SQLAllocConnect(m_env, &m_dbc);
    const QByteArray name = dsn.toUtf8();
    check(SQLConnect(m_dbc, (SQLCHAR*)name.constData(), SQLSMALLINT(name.size()), nullptr, 0, nullptr, 0),
          SQL_NULL_HSTMT, "connect");
}

RawOdbc::~RawOdbc()
{
    SQLDisconnect(m_dbc);
    SQLFreeConnect(m_dbc);
    SQLFreeEnv(m_env);
}

void RawOdbc::check(SQLRETURN rc, SQLHSTMT st, const char* what) const
{
    // SQL_NO_DATA counts as success, so a statement that affects no rows does not throw.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
    SQLCHAR state[6] = {0}, msg[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLError(m_env, m_dbc, st, state, &native, msg, sizeof msg, &len);
    // The text reads "what: STATE message". For exec and scalar, what is the SQL itself, so the
    // error names the statement that failed.
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<char*>(state) + " " +
                             reinterpret_cast<char*>(msg));
}

QString RawOdbc::dbmsName()
{
    char name[128] = {0};
    SQLSMALLINT len = 0;
    check(SQLGetInfo(m_dbc, SQL_DBMS_NAME, name, sizeof name, &len), SQL_NULL_HSTMT, "SQLGetInfo");
    return QString::fromUtf8(name);
}

void RawOdbc::exec(const QString& sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocStmt(m_dbc, &st);
    const QByteArray q = sql.toUtf8();
    const SQLRETURN rc = SQLExecDirect(st, (SQLCHAR*)q.constData(), SQLINTEGER(q.size()));
    try {
        check(rc, st, q.constData());
    } catch (...) {
        SQLFreeStmt(st, SQL_DROP);
        throw;
    }
    SQLFreeStmt(st, SQL_DROP);
}

QString RawOdbc::scalar(const QString& sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocStmt(m_dbc, &st);
    const QByteArray q = sql.toUtf8();
    QString out;
    try {
        check(SQLExecDirect(st, (SQLCHAR*)q.constData(), SQLINTEGER(q.size())), st, q.constData());
        // When there is no row, the result is an empty QString. A NULL first column comes back as
        // the text "NULL".
        if (SQL_SUCCEEDED(SQLFetch(st))) {
            char buf[256] = {0};
            SQLLEN ind = 0;
            // SQL_SUCCESS_WITH_INFO passes check, so a value longer than 255 bytes comes back cut
            // to what fits in buf.
            check(SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind), st, "SQLGetData");
            out = ind == SQL_NULL_DATA ? QStringLiteral("NULL") : QString::fromUtf8(buf);
        }
    } catch (...) {
        SQLFreeStmt(st, SQL_DROP);
        throw;
    }
    SQLFreeStmt(st, SQL_DROP);
    return out;
}

SQLHDBC RawOdbc::connectStreaming(const QString& dsn, bool postgres)
{
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocConnect(m_env, &dbc);
    // For example, dsn "bench" with postgres set gives "DSN=bench;UseDeclareFetch=1;Fetch=64".
    // Otherwise it gives "DSN=bench;StepAPI=1".
    const QByteArray cs = (QStringLiteral("DSN=") + dsn +
                           (postgres ? QStringLiteral(";UseDeclareFetch=1;Fetch=64") : QStringLiteral(";StepAPI=1")))
                              .toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)cs.constData(), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT))) {
        // The handle is freed before throwing, so the caller receives nothing to release on
        // failure.
        SQLFreeConnect(dbc);
        throw std::runtime_error("streaming connection failed");
    }
    return dbc;
}
