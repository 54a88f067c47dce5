/*
 * Wraps the ODBC 2 handle calls for the tests: the constructor allocates an environment and a
 * connection and connects without prompting, and the destructor disconnects and frees both. Each
 * query method goes through run, which prepares a statement, binds every text parameter as
 * SQL_C_CHAR into caller-owned buffers, executes it and hands back the live statement handle. The
 * caller then reads metadata or rows and drops the handle. Any failing call goes to fail, which
 * reads the diagnostic, drops the statement and throws std::runtime_error.
 */
#include "OdbcProbe.h"

#include <stdexcept>

OdbcProbe::OdbcProbe(const QString& connectionString)
{
    SQLAllocEnv(&env_);
    SQLAllocConnect(env_, &dbc_);
    const QByteArray cs = connectionString.toUtf8();
    SQLCHAR out[1024];
    SWORD outLen = 0;
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)cs.constData(), SQL_NTS, out, sizeof out,
                                        &outLen, SQL_DRIVER_NOPROMPT))) {
        // fail always throws, and the destructor never runs for a half-built object, so the
        // handles are freed here. fail needs env_ and dbc_ to read the diagnostic, so they are
        // freed only after it has thrown.
        try {
            fail("connect " + connectionString, SQL_NULL_HSTMT);
        } catch (...) {
            SQLFreeConnect(dbc_);
            SQLFreeEnv(env_);
            throw;
        }
    }
}

OdbcProbe::~OdbcProbe()
{
    // The connection is disconnected before its handle is freed, and the environment is freed
    // last.
    SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
}

void OdbcProbe::fail(const QString& what, HSTMT st)
{
    SQLCHAR state[6] = {0}, msg[1024] = {0};
    SDWORD native = 0;
    SWORD len = 0;
    // Only the first diagnostic record is read; state holds the five-character SQLSTATE plus its
    // terminator. A null statement handle makes this report the connection's error.
    SQLError(env_, dbc_, st, state, &native, msg, sizeof msg, &len);
    // The statement is dropped before throwing, because the caller never gets it back.
    if (st != SQL_NULL_HSTMT) SQLFreeStmt(st, SQL_DROP);
    throw std::runtime_error((what + ": [" + QString::fromLatin1((char*)state) + "] " +
                              QString::fromUtf8((char*)msg))
                                 .toStdString());
}

HSTMT OdbcProbe::run(const QString& sql, const QStringList& textParams, QList<QByteArray>& buffers,
                     QList<SQLLEN>& lengths)
{
    HSTMT st = SQL_NULL_HSTMT;
    SQLAllocStmt(dbc_, &st);
    const QByteArray q = sql.toUtf8();
    // On a failed prepare, fail drops st and throws, so the caller never sees a half-made handle.
    if (!SQL_SUCCEEDED(SQLPrepare(st, (SQLCHAR*)q.constData(), SQL_NTS))) fail(sql, st);
    // QByteArray data ends in a terminator, so SQL_NTS lengths work. The buffers live in the
    // caller's lists and stay valid until execution ends.
    for (const QString& p : textParams) {
        buffers << p.toUtf8();
        lengths << SQL_NTS;
    }
    for (int i = 0; i < buffers.size(); ++i) {
        // Parameter numbers start at 1: with textParams {"alice"}, buffers[0] holds "alice" and is
        // bound as parameter 1, declared as CHAR(254) in a 255-byte buffer.
        if (!SQL_SUCCEEDED(SQLBindParameter(st, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 254, 0,
                                            buffers[i].data(), 255, &lengths[i])))
            fail(sql, st);
    }
    const RETCODE rc = SQLExecute(st);
    // SQL_NO_DATA_FOUND counts as success, so a statement that reports no data still returns its
    // handle.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA_FOUND) fail(sql, st);
    return st;
}

QList<OdbcProbe::Column> OdbcProbe::columns(const QString& sql, const QStringList& textParams)
{
    QList<QByteArray> buffers;
    QList<SQLLEN> lengths;
    HSTMT st = run(sql, textParams, buffers, lengths);
    SWORD n = 0;
    SQLNumResultCols(st, &n);
    QList<Column> out;
    for (SWORD c = 1; c <= n; ++c) {
        char name[256] = {0};
        SWORD nameLen = 0;
        SQLLEN type = 0;
        // The statement is only executed, never fetched; the names and types come from result
        // metadata. A zero-filled 256-byte buffer keeps a terminator even when a name is cut
        // short.
        SQLColAttributes(st, c, SQL_COLUMN_NAME, name, sizeof name, &nameLen, nullptr);
        SQLColAttributes(st, c, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &type);
        out << Column{QString::fromUtf8(name), int(type)};
    }
    SQLFreeStmt(st, SQL_DROP);
    return out;
}

QStringList OdbcProbe::values(const QString& sql, const QStringList& textParams)
{
    QList<QByteArray> buffers;
    QList<SQLLEN> lengths;
    HSTMT st = run(sql, textParams, buffers, lengths);
    QStringList out;
    for (;;) {
        const RETCODE rc = SQLFetch(st);
        if (rc == SQL_NO_DATA_FOUND) break;
        if (!SQL_SUCCEEDED(rc)) fail(sql, st);
        // Only column 1 is read, at most 4095 bytes plus the terminator. A null becomes the text
        // "NULL", which cannot be told apart from a stored string "NULL".
        char buf[4096] = {0};
        SQLLEN ind = 0;
        SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
        out << (ind == SQL_NULL_DATA ? QStringLiteral("NULL") : QString::fromUtf8(buf));
    }
    SQLFreeStmt(st, SQL_DROP);
    return out;
}

void OdbcProbe::exec(const QString& sql, const QStringList& textParams)
{
    QList<QByteArray> buffers;
    QList<SQLLEN> lengths;
    // Any result the statement produces is discarded.
    SQLFreeStmt(run(sql, textParams, buffers, lengths), SQL_DROP);
}
