/*
 * Wraps one ODBC environment and connection, with methods to run a statement, read one value, list
 * tables, describe a query's columns, stream rows as text, and prepare a statement for repeated
 * execution. Each statement handle is freed through Stmt, or handed to a Prepared object that
 * frees it when it is destroyed. Every failure goes through fail, which gathers the driver's
 * diagnostics and throws RawOdbcError, so no method goes on after an ODBC error. Methods that use
 * the connection throw while no connect call has succeeded, except rollback, which then does
 * nothing.
 */
#include "RawOdbcSession.h"

#include <QByteArray>

namespace {
// Frees a statement handle on every way out.
struct Stmt {
    HSTMT h = SQL_NULL_HSTMT;
    ~Stmt()
    {
        if (h != SQL_NULL_HSTMT) SQLFreeStmt(h, SQL_DROP);
    }
};

// The ODBC calls take non-const SQLCHAR pointers even for input text, so the const is cast away.
SQLCHAR* text(const QByteArray& b) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData())); }
}  // namespace

RawOdbcSession::RawOdbcSession()
{
    // If the connection cannot be allocated, the environment is freed here, because a constructor
    // that throws runs no destructor.
    if (SQLAllocEnv(&env_) != SQL_SUCCESS) throw RawOdbcError(QStringLiteral("Cannot allocate an ODBC environment."));
    if (!SQL_SUCCEEDED(SQLAllocConnect(env_, &dbc_))) {
        SQLFreeEnv(env_);
        throw RawOdbcError(QStringLiteral("Cannot allocate an ODBC connection."));
    }
}

RawOdbcSession::~RawOdbcSession()
{
    // Disconnects only after a successful connect; both handles are freed either way.
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeConnect(dbc_);
    SQLFreeEnv(env_);
}

// Never returns: it always throws, with every record it found joined by "; ".
void RawOdbcSession::fail(const QString& what, HSTMT stmt)
{
    QStringList lines;
    // Five SQLSTATE characters plus the terminating zero.
    SQLCHAR state[6];
    SQLCHAR msg[SQL_MAX_MESSAGE_LENGTH];
    SDWORD native = 0;
    SWORD len = 0;
    // Statement records first, then those of the connection and environment.
    for (int pass = 0; pass < 3; ++pass) {
        const HSTMT s = pass == 0 ? stmt : SQL_NULL_HSTMT;
        const HDBC d = pass <= 1 ? dbc_ : SQL_NULL_HDBC;
        if (pass == 0 && stmt == SQL_NULL_HSTMT) continue;
        // Each SQLError call returns the next record; the loop stops when none is left, or after
        // 16 in one pass.
        for (int guard = 0; guard < 16; ++guard) {
            state[0] = 0;
            msg[0] = 0;
            if (!SQL_SUCCEEDED(SQLError(env_, d, s, state, &native, msg, sizeof msg, &len))) break;
            lines << QStringLiteral("[%1] %2").arg(QString::fromLatin1(reinterpret_cast<char*>(state)),
                                                  QString::fromUtf8(reinterpret_cast<char*>(msg)).trimmed());
        }
    }
    if (lines.isEmpty()) lines << QStringLiteral("no diagnostic from the driver");
    throw RawOdbcError(what + QStringLiteral(": ") + lines.join(QStringLiteral("; ")));
}

void RawOdbcSession::checkConnected()
{
    if (!connected_) throw RawOdbcError(QStringLiteral("Not connected."));
}

void RawOdbcSession::connectDataSource(const QString& dsn, const QString& user, const QString& password)
{
    const QByteArray d = dsn.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    // The lengths are passed explicitly, so the UTF-8 bytes need no terminating zero.
    const RETCODE rc = SQLConnect(dbc_, text(d), SWORD(d.size()), text(u), SWORD(u.size()), text(p),
                                  SWORD(p.size()));
    if (!SQL_SUCCEEDED(rc)) fail(QStringLiteral("Cannot connect to data source \"%1\"").arg(dsn));
    // Set only after success, since fail throws.
    connected_ = true;
}

void RawOdbcSession::connectString(const QString& connectionString)
{
    const QByteArray cs = connectionString.toUtf8();
    SQLCHAR out[1024];
    SWORD outLen = 0;
    // With NOPROMPT and no window handle the driver never asks for missing values; the completed
    // string it writes to out is not used.
    const RETCODE rc = SQLDriverConnect(dbc_, nullptr, text(cs), SQL_NTS, out, sizeof out, &outLen,
                                        SQL_DRIVER_NOPROMPT);
    // The connection string may carry a password: it is not repeated in the message.
    if (!SQL_SUCCEEDED(rc)) fail(QStringLiteral("Cannot connect with the given connection string"));
    connected_ = true;
}

QString RawOdbcSession::dbmsName()
{
    checkConnected();
    char buf[256] = {0};
    SWORD len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, buf, sizeof buf, &len)))
        fail(QStringLiteral("Cannot read the database product name"));
    return QString::fromUtf8(buf).trimmed();
}

void RawOdbcSession::setAutoCommit(bool on)
{
    checkConnected();
    if (!SQL_SUCCEEDED(SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)))
        fail(QStringLiteral("Cannot change the commit mode"));
}

void RawOdbcSession::commit()
{
    checkConnected();
    if (!SQL_SUCCEEDED(SQLTransact(env_, dbc_, SQL_COMMIT))) fail(QStringLiteral("Cannot commit"));
}

void RawOdbcSession::rollback()
{
    if (connected_) SQLTransact(env_, dbc_, SQL_ROLLBACK);
}

void RawOdbcSession::exec(const QString& sql)
{
    checkConnected();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &st.h))) fail(QStringLiteral("Cannot allocate a statement"));
    const QByteArray q = sql.toUtf8();
    const RETCODE rc = SQLExecDirect(st.h, text(q), SDWORD(q.size()));
    // SQL_NO_DATA_FOUND counts as success, since a DELETE or UPDATE that touches no row returns
    // it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA_FOUND) fail(sql.simplified(), st.h);
}

QString RawOdbcSession::scalar(const QString& sql)
{
    checkConnected();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &st.h))) fail(QStringLiteral("Cannot allocate a statement"));
    const QByteArray q = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(st.h, text(q), SDWORD(q.size())))) fail(sql.simplified(), st.h);
    const RETCODE rc = SQLFetch(st.h);
    // No row gives an empty string, and an SQL NULL gives the text "NULL"; the value is read as
    // text into a 1024-byte buffer.
    if (rc == SQL_NO_DATA_FOUND) return {};
    if (!SQL_SUCCEEDED(rc)) fail(sql.simplified(), st.h);
    char buf[1024] = {0};
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(st.h, 1, SQL_C_CHAR, buf, sizeof buf, &ind))) fail(sql.simplified(), st.h);
    return ind == SQL_NULL_DATA ? QStringLiteral("NULL") : QString::fromUtf8(buf);
}

QStringList RawOdbcSession::tableNames()
{
    checkConnected();
    Stmt st;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &st.h))) fail(QStringLiteral("Cannot allocate a statement"));
    QByteArray type("TABLE");
    // Only objects of type TABLE are listed, so views and system tables are left out; column 3 of
    // the result is the table name.
    if (!SQL_SUCCEEDED(SQLTables(st.h, nullptr, 0, nullptr, 0, nullptr, 0, text(type), SQL_NTS)))
        fail(QStringLiteral("Cannot list the tables"), st.h);
    QStringList names;
    char buf[256];
    SQLLEN ind = 0;
    for (;;) {
        const RETCODE rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA_FOUND) break;
        if (!SQL_SUCCEEDED(rc)) fail(QStringLiteral("Cannot list the tables"), st.h);
        buf[0] = 0;
        if (SQL_SUCCEEDED(SQLGetData(st.h, 3, SQL_C_CHAR, buf, sizeof buf, &ind)) && ind != SQL_NULL_DATA)
            names << QString::fromUtf8(buf);
    }
    return names;
}

// The caller owns the returned handle and must free it.
HSTMT RawOdbcSession::allocStmt()
{
    checkConnected();
    HSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &h))) fail(QStringLiteral("Cannot allocate a statement"));
    return h;
}

QList<RawOdbcSession::Column> RawOdbcSession::describe(const QString& sql)
{
    Stmt st;
    st.h = allocStmt();
    const QByteArray q = sql.toUtf8();
    // The statement is prepared but never executed, so the result columns are known without
    // running the query.
    if (!SQL_SUCCEEDED(SQLPrepare(st.h, text(q), SDWORD(q.size())))) fail(sql.simplified(), st.h);
    SWORD count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &count))) fail(sql.simplified(), st.h);
    QList<Column> cols;
    for (SWORD i = 1; i <= count; ++i) {
        SQLCHAR name[256] = {0};
        SWORD nameLen = 0, nullable = 0;
        Column c;
        if (!SQL_SUCCEEDED(SQLDescribeCol(st.h, UWORD(i), name, sizeof name, &nameLen, &c.sqlType, &c.size,
                                          &c.digits, &nullable)))
            fail(sql.simplified(), st.h);
        c.name = QString::fromUtf8(reinterpret_cast<char*>(name));
        cols << c;
    }
    return cols;
}

void RawOdbcSession::forEachRow(const QString& sql, const std::function<void(const Row&)>& row)
{
    Stmt st;
    st.h = allocStmt();
    const QByteArray q = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(st.h, text(q), SDWORD(q.size())))) fail(sql.simplified(), st.h);
    SWORD count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &count))) fail(sql.simplified(), st.h);
    // values is reused for every row, and each column is overwritten before the callback sees it.
    Row values(static_cast<size_t>(count));
    QByteArray buf(4096, '\0');
    for (;;) {
        const RETCODE rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA_FOUND) break;
        if (!SQL_SUCCEEDED(rc)) fail(sql.simplified(), st.h);
        for (SWORD i = 0; i < count; ++i) {
            // A value longer than the buffer comes in pieces.
            QByteArray value;
            bool isNull = false;
            for (;;) {
                SQLLEN ind = 0;
                const RETCODE g = SQLGetData(st.h, UWORD(i + 1), SQL_C_CHAR, buf.data(), buf.size(), &ind);
                if (g == SQL_NO_DATA_FOUND) break;
                if (!SQL_SUCCEEDED(g)) fail(sql.simplified(), st.h);
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // SQL_NO_TOTAL, or a length that does not fit, means more is to come, and the
                // driver has written size-1 bytes and a zero: a 5000-byte value arrives as 4095
                // bytes, then the remaining 905.
                const bool partial = ind == SQL_NO_TOTAL || ind >= buf.size();
                value.append(buf.constData(), partial ? buf.size() - 1 : int(ind));
                if (!partial) break;
            }
            values[size_t(i)] = isNull ? std::nullopt : std::optional<QByteArray>(value);
        }
        row(values);
    }
}

std::unique_ptr<RawOdbcSession::Prepared> RawOdbcSession::prepare(const QString& sql, const QList<Column>& params)
{
    HSTMT h = allocStmt();
    const QByteArray q = sql.toUtf8();
    // On failure the handle goes into a Stmt, so it is freed when fail throws.
    if (!SQL_SUCCEEDED(SQLPrepare(h, text(q), SDWORD(q.size())))) {
        Stmt st;
        st.h = h;
        fail(sql.simplified(), h);
    }
    // From here the Prepared object owns the handle and drops it in its destructor.
    return std::unique_ptr<Prepared>(new Prepared(*this, h, sql, params));
}

RawOdbcSession::Prepared::Prepared(RawOdbcSession& session, HSTMT stmt, QString sql, QList<Column> params)
    : session_(session), stmt_(stmt), sql_(std::move(sql)), params_(std::move(params))
{
}

RawOdbcSession::Prepared::~Prepared() { SQLFreeStmt(stmt_, SQL_DROP); }

SQLLEN RawOdbcSession::Prepared::execute(const Row& values)
{
    // The buffers live until SQLExecute has read them.
    std::vector<SQLLEN> lengths(values.size());
    // Parameters are bound again for every row, because the data pointers and lengths change;
    // values beyond the parameter list are not bound.
    for (size_t i = 0; i < values.size() && int(i) < params_.size(); ++i) {
        const Column& c = params_.at(int(i));
        const bool isNull = !values[i].has_value();
        lengths[i] = isNull ? SQL_NULL_DATA : SQLLEN(values[i]->size());
        char* data = isNull ? nullptr : const_cast<char*>(values[i]->constData());
        // The column size is the target's; where the driver reported 0, the value's own length is
        // used, with a minimum of 1.
        const SQLULEN size = c.size > 0 ? c.size : SQLULEN(isNull ? 1 : qMax<qsizetype>(1, values[i]->size()));
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt_, UWORD(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, c.sqlType, size,
                                            c.digits, data, isNull ? 0 : lengths[i], &lengths[i])))
            session_.fail(sql_.simplified(), stmt_);
    }
    const RETCODE rc = SQLExecute(stmt_);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA_FOUND) session_.fail(sql_.simplified(), stmt_);
    SQLLEN changed = 0;
    // The number of changed rows; a driver may report -1 when it does not know it.
    SQLRowCount(stmt_, &changed);
    return changed;
}
