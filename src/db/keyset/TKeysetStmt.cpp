#include "TKeysetStmt.h"

#include "ODBCOther.h"
#include "SqlText.h"
#include "TODBCError.h"
#include "TRowPopulator.h"
#include "TSelectParser.h"
#include "THdbc.h"
#include "THenv.h"
#include "TValueText.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

namespace {
constexpr int kMaxKeyBytes = 4096;
constexpr qint64 kMaxReadAhead = 65536;  // keys read on past a fetch before the reader lets go
constexpr qint64 kResumeTail = 256;      // last keys read that mark where a resumed read goes on
constexpr int kExactBytes = 40;          // a double's 17 digits as text, with sign and exponent

QByteArray utf8(const QString& s) { return s.toUtf8(); }
SQLCHAR* text(const QByteArray& b) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData())); }

QString catalogText(SQLHSTMT st, SQLUSMALLINT col)
{
    char buf[512] = {0};
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA)
        return {};
    return QString::fromUtf8(buf);
}
long catalogInt(SQLHSTMT st, SQLUSMALLINT col)
{
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(st, col, SQL_C_SLONG, &v, 0, &ind)) || ind == SQL_NULL_DATA) return -1;
    return v;
}

// Types whose value as text compares exactly with what is stored, so they can
// identify a row of a table without key; reals and long data cannot.
bool comparable(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_BIGINT: case SQL_BIT: case SQL_TINYINT:
    case SQL_SMALLINT: case SQL_INTEGER: case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP:
    case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TYPE_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

QString connValue(const QString& v)
{
    if (v.contains(';') || v.contains('{') || v.contains('}') || v.startsWith(' ') || v.endsWith(' '))
        return '{' + QString(v).replace('}', QStringLiteral("}}")) + '}';
    return v;
}

// Bytes of one value of a fixed-size buffer type; 0 for text and binary.
int fixedBytes(SQLSMALLINT ctype)
{
    switch (ctype) {
    case SQL_C_BIT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_TINYINT: return 1;
    case SQL_C_SSHORT: case SQL_C_USHORT: case SQL_C_SHORT: return 2;
    case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_LONG: case SQL_C_FLOAT: return 4;
    case SQL_C_DOUBLE: case SQL_C_SBIGINT: case SQL_C_UBIGINT: return 8;
    case SQL_C_DATE: case SQL_C_TYPE_DATE: return int(sizeof(DATE_STRUCT));
    case SQL_C_TIME: case SQL_C_TYPE_TIME: return int(sizeof(TIME_STRUCT));
    case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return int(sizeof(TIMESTAMP_STRUCT));
    default: return 0;
    }
}

// The ODBC connection option that makes a group of statements one transaction,
// rolled back unless committed; a transaction the caller already holds is left to it.
class RowTransaction {
public:
    // check raises for a failing return code, with the driver's diagnostic.
    RowTransaction(SQLHDBC dbc, std::function<void(SQLRETURN)> check) : m_dbc(dbc), m_check(std::move(check))
    {
        SQLULEN ac = SQL_AUTOCOMMIT_ON;
        SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &ac, 0, nullptr);
        m_own = ac == SQL_AUTOCOMMIT_ON;
        if (m_own) m_check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0));
    }
    ~RowTransaction() { end(SQL_ROLLBACK); }
    // A commit the database refuses (a deferred constraint, say) raises with
    // its diagnostic, read before the rollback that follows.
    void commit()
    {
        if (!m_own || m_done) return;
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
        if (!SQL_SUCCEEDED(rc)) m_check(rc);
        m_done = true;
        autocommit();
    }

private:
    void end(SQLUSMALLINT how)
    {
        if (!m_own || m_done) return;
        m_done = true;
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, how);
        autocommit();
    }
    void autocommit() { SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_ON), 0); }
    SQLHDBC m_dbc;
    std::function<void(SQLRETURN)> m_check;
    bool m_own = false;
    bool m_done = false;
};

// Column size passed when a bound buffer goes back to the driver as a parameter.
SQLULEN paramSize(const ColumnBinding& c, SQLLEN ind)
{
    switch (c.CType) {
    case SQL_C_CHAR:
        return SQLULEN(std::max<SQLLEN>({1, ind, SQLLEN(c.ColumnSize), TValueText::CharBufferSize - 1}));
    case SQL_C_BINARY: return SQLULEN(std::max<SQLLEN>(1, ind));
    case SQL_C_TIMESTAMP: return 29;  // with the nine digits of its fraction
    case SQL_C_DATE: return 10;
    case SQL_C_TIME: return 8;
    case SQL_C_DOUBLE: case SQL_C_FLOAT: return 15;
    default: return 10;
    }
}
// Digits after the point a bound buffer keeps: a timestamp's fraction goes along.
SQLSMALLINT paramScale(const ColumnBinding& c) { return c.CType == SQL_C_TIMESTAMP ? 9 : 0; }
}  // namespace

// Buffers for all columns (result columns, then key columns as text) of a
// companion statement, rows rows deep, bound column-wise.
struct TKeysetStmt::Scratch {
    int rows = 0;
    SQLHSTMT handle = SQL_NULL_HSTMT;  // the statement bound; long data is read from it
    std::vector<ColumnBinding> cols;
    std::vector<SQLUSMALLINT> status;
    SQLULEN fetched = 0;

    Scratch(const TKeysetStmt& stmt, int n) : rows(n)
    {
        const std::vector<ColumnBinding>& userCols = stmt.m_columns;
        const int numCols = stmt.m_numCols;
        const QList<KeyCol>& keys = stmt.m_keyCols;
        cols.reserve(size_t(numCols + keys.size() + stmt.m_exactCols.size()));
        for (int c = 0; c < numCols; ++c) {
            ColumnBinding b;
            b.CType = userCols[size_t(c)].CType;
            b.SqlType = userCols[size_t(c)].SqlType;
            b.ElementSize = userCols[size_t(c)].ElementSize;
            b.BufferLength = userCols[size_t(c)].BufferLength;
            b.Long = userCols[size_t(c)].Long;
            b.Buffer.assign(size_t(b.ElementSize) * size_t(n), 0);
            b.Indicators.assign(size_t(n), 0);
            cols.push_back(std::move(b));
        }
        for (const KeyCol& k : keys) {
            ColumnBinding b;
            b.CType = SQL_C_CHAR;
            b.SqlType = k.sqlType;
            b.ElementSize = k.bufSize;
            b.BufferLength = k.bufSize;
            b.Buffer.assign(size_t(k.bufSize) * size_t(n), 0);
            b.Indicators.assign(size_t(n), 0);
            cols.push_back(std::move(b));
        }
        for (qsizetype i = 0; i < stmt.m_exactCols.size(); ++i) {
            ColumnBinding b;
            b.CType = SQL_C_CHAR;
            b.SqlType = SQL_VARCHAR;
            b.ElementSize = b.BufferLength = kExactBytes;
            b.Buffer.assign(size_t(kExactBytes) * size_t(n), 0);
            b.Indicators.assign(size_t(n), 0);
            cols.push_back(std::move(b));
        }
        status.assign(size_t(n), 0);
    }
    SQLRETURN bind(SQLHSTMT st)
    {
        handle = st;
        SQLRETURN rc = SQLSetStmtOption(st, SQL_ROWSET_SIZE, SQLULEN(rows));
        if (!SQL_SUCCEEDED(rc)) return rc;
        for (size_t c = 0; c < cols.size(); ++c) {
            if (cols[c].Long) continue;  // read after the fetch (only one row deep)
            rc = SQLBindCol(st, SQLUSMALLINT(c + 1), cols[c].CType, cols[c].Buffer.data(),
                            cols[c].BufferLength, cols[c].Indicators.data());
            if (!SQL_SUCCEEDED(rc)) return rc;
        }
        return SQL_SUCCESS;
    }
};

TKeysetStmt::TKeysetStmt(QObject* owner) : THstmt(owner) {}

TKeysetStmt::~TKeysetStmt()
{
    // The reader's statements before the reader (members go the other way).
    closeCompanions();
}

void TKeysetStmt::check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st)
{
    Note(rc);
    if (SQL_SUCCEEDED(rc)) return;
    const SQLHENV henv = m_hdbc && m_hdbc->Henv() ? m_hdbc->Henv()->Handle() : SQL_NULL_HENV;
    if (TODBCError* e = Error()) e->CheckHandles(henv, dbc, st, rc);
    TODBCError::RaiseFor(henv, dbc, st, rc);
}

SQLUSMALLINT* TKeysetStmt::statuses()
{
    return reinterpret_cast<SQLUSMALLINT*>(m_columns.back().Buffer.data());
}

bool TKeysetStmt::BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType,
                            SQLULEN Precision, SQLSMALLINT Scale)
{
    const bool ok = THstmt::BindParam(ParamNo, CType, Data, SqlType, Precision, Scale);
    const ParamBinding* bound = ParamRecord(ParamNo);
    if (!bound) return ok;
    const Param p{ParamNo, CType, SqlType, bound->Scale, bound->Precision, Data, bound->BufferLength, {}, 0, false};
    m_paramSpecs.erase(std::remove_if(m_paramSpecs.begin(), m_paramSpecs.end(),
                                      [&](const Param& q) { return q.no == ParamNo; }),
                       m_paramSpecs.end());
    m_paramSpecs.append(p);
    return ok;
}

void TKeysetStmt::closeCompanions()
{
    closeCompanionStream();
    dropProbe();
    m_work.reset();
}

void TKeysetStmt::Close()
{
    closeCompanions();
    m_keys.clear();
    m_start = 0;
    m_at = At::Before;
    m_streamEnded = false;
    m_paramSpecs.clear();
    m_shadow.clear();
    THstmt::Close();
}

bool TKeysetStmt::Release()
{
    closeCompanions();
    m_keys.clear();
    m_reader.reset();
    m_readerConn.clear();
    m_mode = Mode::Unprepared;
    return THstmt::Release();
}

bool TKeysetStmt::Prepare()
{
    m_mode = Mode::Unprepared;
    m_probeRefused = false;
    m_writeRefusal.clear();
    if (!THstmt::Prepare()) return false;
    m_mode = analyse() ? Mode::Keyset : Mode::DriverCursor;
    return true;
}

void TKeysetStmt::allocOnMain(StmtHandle& st)
{
    SQLHDBC dbc = m_hdbc->Handle();
    check(st.alloc(dbc), dbc, SQL_NULL_HSTMT);
}

bool TKeysetStmt::findKey(int table, const QString& catalogName)
{
    if (const THdbc::RowKey* known = m_hdbc->CachedRowKey(catalogName)) {
        useKey(table, known->columns, known->wholeRow);
        return true;
    }
    StmtHandle st;
    allocOnMain(st);
    QStringList cols;
    bool wholeRow = false;
    // The driver's own spelling first, then the folded forms.
    QStringList names{catalogName, catalogName.toLower(), catalogName.toUpper()};
    names.removeDuplicates();
    for (const QString& name : names) {
        const QByteArray n = utf8(name);
        QList<QPair<long, QString>> pk;
        if (SQL_SUCCEEDED(SQLPrimaryKeys(st, nullptr, 0, nullptr, 0, text(n), SQL_NTS))) {
            while (SQL_SUCCEEDED(SQLFetch(st))) pk.append({catalogInt(st, 5), catalogText(st, 4)});
        }
        SQLFreeStmt(st, SQL_CLOSE);
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk) cols << p.second;
        if (!cols.isEmpty()) break;
        // The driver's row identifier, when it lasts beyond the current row.
        if (SQL_SUCCEEDED(SQLSpecialColumns(st, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, text(n),
                                            SQL_NTS, SQL_SCOPE_CURROW, SQL_NULLABLE))) {
            while (SQL_SUCCEEDED(SQLFetch(st)))
                if (catalogInt(st, 1) >= SQL_SCOPE_TRANSACTION) cols << catalogText(st, 2);
        }
        SQLFreeStmt(st, SQL_CLOSE);
        if (!cols.isEmpty()) break;
        // No key at all: the row is identified by all its comparable columns.
        if (SQL_SUCCEEDED(SQLColumns(st, nullptr, 0, nullptr, 0, text(n), SQL_NTS, nullptr, 0))) {
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                const QString c = catalogText(st, 4);
                if (comparable(SQLSMALLINT(catalogInt(st, 5)))) cols << c;
            }
        }
        SQLFreeStmt(st, SQL_CLOSE);
        if (!cols.isEmpty()) {
            wholeRow = true;
            break;
        }
    }
    st.reset();
    if (cols.isEmpty()) return false;
    m_hdbc->CacheRowKey(catalogName, {cols, wholeRow});
    useKey(table, cols, wholeRow);
    return true;
}

void TKeysetStmt::useKey(int table, const QStringList& cols, bool wholeRow)
{
    TableInfo& t = m_tables[table];
    t.wholeRow = wholeRow;
    for (const QString& c : cols) {
        t.keyCols << int(m_keyCols.size());
        KeyCol k;
        k.table = table;
        k.column = c;
        m_keyCols << k;
    }
}

bool TKeysetStmt::analyse()
{
    m_tables.clear();
    m_keyCols.clear();
    m_colTable.clear();
    m_colName.clear();
    m_reason.clear();
    const TSelectParser parser(m_sql, driverName().contains(QLatin1String("psqlodbc")));
    // A computed column (an aggregate, known or not, among them) ties a result
    // row to no one row of a table: nothing is written through the statement.
    m_writeRefusal = parser.computedItem().isEmpty()
                         ? QString()
                         : QStringLiteral("The rows of this statement cannot be written: its column %1 is "
                                          "computed, not a column of a table.")
                               .arg(parser.computedItem());
    if (!parser.keyable()) {
        m_reason = parser.reason();
        return false;
    }
    BindCols();  // describes the result columns into buffers of RowSetSize rows
    for (const TSelectParser::Table& t : parser.tables())
        m_tables.append({t.ref(), t.name, t.only ? QStringLiteral("ONLY ") + t.name : t.name, {}, false});

    // Which table and column each result column comes from: the driver's
    // description, else the select list as written.
    QList<QString> driverTable(m_tables.size());
    for (int c = 1; c <= m_numCols; ++c) {
        char buf[256];
        SQLSMALLINT len = 0;
        SQLLEN num = 0;
        auto attr = [&](SQLUSMALLINT a) {
            buf[0] = 0;
            if (!SQL_SUCCEEDED(SQLColAttributes(m_handle, SQLUSMALLINT(c), a, buf, sizeof buf, &len, &num)))
                return QString();
            return QString::fromUtf8(buf);
        };
        QString table = attr(SQL_DESC_BASE_TABLE_NAME);
        if (table.isEmpty()) table = attr(SQL_COLUMN_TABLE_NAME);
        QString column = attr(SQL_DESC_BASE_COLUMN_NAME);
        const TSelectParser::Item* item =
            !parser.selectStar() && c <= parser.items().size() ? &parser.items().at(c - 1) : nullptr;
        int index = -1;
        if (!table.isEmpty()) {
            int found = 0;
            for (int i = 0; i < m_tables.size(); ++i)
                if (parser.tables().at(i).baseName().compare(table, Qt::CaseInsensitive) == 0) {
                    ++found;
                    index = i;
                }
            if (found > 1) index = item && !item->qualifier.isEmpty() ? parser.tableFor(item->qualifier) : -1;
        } else if (item && !item->column.isEmpty()) {
            index = !item->qualifier.isEmpty() ? parser.tableFor(item->qualifier)
                    : m_tables.size() == 1 ? 0 : -1;
        }
        // Under an alias a driver may report the alias as the base column:
        // the select list names the real one (none for an expression).
        if (item && !item->alias.isEmpty()) column = item->column;
        if (column.isEmpty() && item) column = item->column;
        if (index >= 0 && column.isEmpty()) index = -1;
        m_colTable << index;
        m_colName << column;
        if (index >= 0 && driverTable[index].isEmpty()) driverTable[index] = table;
    }

    for (int i = 0; i < m_tables.size(); ++i) {
        const QString name =
            driverTable[i].isEmpty() ? parser.tables().at(i).baseName() : driverTable[i];
        if (!findKey(i, name)) {
            m_reason = QStringLiteral("no key for ") + name;
            return false;
        }
    }
    m_orderedByKey = orderedByKey(parser);
    QStringList exprs;
    for (int k = 0; k < m_keyCols.size(); ++k)
        exprs << m_tables[m_keyCols[k].table].ref + '.' + SqlText::identifier(m_keyCols[k].column) +
                     QStringLiteral(" AS qrs_k") + QString::number(k + 1);
    // The SQLite driver reads a real with 16 digits at most: another writer's
    // change in the last digit would go unseen. Its stored value, as text
    // with every digit, goes along hidden and counts as part of the row.
    m_exactCols.clear();
    if (driverName().contains(QLatin1String("sqlite")))
        for (int c = 0; c < m_numCols; ++c) {
            const SQLSMALLINT ctype = m_columns[size_t(c)].CType;
            if (m_colTable[c] < 0 || (ctype != SQL_C_DOUBLE && ctype != SQL_C_FLOAT)) continue;
            m_exactCols << c;
            exprs << QStringLiteral("printf('%!.17g', ") + m_tables[m_colTable[c]].ref + '.' +
                         SqlText::identifier(m_colName[c]) + QStringLiteral(") AS qrs_x") +
                         QString::number(m_exactCols.size());
        }
    m_streamSql = parser.withExtraColumns(exprs);
    m_probeSql.clear();
    m_streamHasComment =
        m_streamSql.contains(QLatin1String("--")) || m_streamSql.contains(QLatin1String("/*"));
    m_refetchBase = parser.withExtraColumns(exprs, false);

    // The keyed statement must be one the database takes; describe its keys.
    StmtHandle st;
    allocOnMain(st);
    const QByteArray sql = utf8(m_streamSql);
    bool ok = SQL_SUCCEEDED(SQLPrepare(st, text(sql), SQLINTEGER(sql.size())));
    SQLSMALLINT n = 0;
    ok = ok && SQL_SUCCEEDED(SQLNumResultCols(st, &n)) && n == m_numCols + m_keyCols.size() + m_exactCols.size();
    for (int k = 0; ok && k < m_keyCols.size(); ++k) {
        char name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ok = SQL_SUCCEEDED(SQLDescribeCol(st, SQLUSMALLINT(m_numCols + k + 1), reinterpret_cast<SQLCHAR*>(name),
                                          sizeof name, &nameLen, &type, &size, &digits, &nullable));
        m_keyCols[k].sqlType = type;
        m_keyCols[k].size = size;
        // Text of the key: room for the column in UTF-8, and for a number's digits.
        const qint64 want = size > 0 && size < SQLULEN(kMaxKeyBytes) ? qint64(size) * 4 + 1 : kMaxKeyBytes;
        m_keyCols[k].bufSize = int(std::clamp<qint64>(want, 48, kMaxKeyBytes));
    }
    if (!ok) m_reason = QStringLiteral("keyed statement refused");
    return ok;
}

bool TKeysetStmt::orderedByKey(const TSelectParser& parser) const
{
    // One table in the order of its key, all one way: the key's index gives
    // the first rows without sorting the table, always in the same order.
    if (m_tables.size() != 1 || m_tables[0].wholeRow || parser.orderByPos() < 0) return false;
    static const QRegularExpression head(QStringLiteral("^ORDER\\s+BY\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression item(QStringLiteral("^(?:(\\w+)\\.)?(\\w+)(?:\\s+(ASC|DESC))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString clause = m_sql.mid(parser.orderByPos()).trimmed();
    const QRegularExpressionMatch h = head.match(clause);
    if (!h.hasMatch()) return false;
    clause = clause.mid(h.capturedLength());
    const QStringList items = clause.split(QLatin1Char(','));
    // Every key column: rows that sort alike could come in another order from
    // a limited read than from the whole one.
    if (items.size() != m_keyCols.size()) return false;
    QString direction;
    for (int i = 0; i < items.size(); ++i) {
        const QRegularExpressionMatch m = item.match(items.at(i).trimmed());
        if (!m.hasMatch()) return false;
        const QString qualifier = m.captured(1);
        if (!qualifier.isEmpty() && qualifier.compare(m_tables[0].ref, Qt::CaseInsensitive) != 0 &&
            qualifier.compare(parser.tables().at(0).baseName(), Qt::CaseInsensitive) != 0)
            return false;
        if (m.captured(2).compare(m_keyCols[i].column, Qt::CaseInsensitive) != 0) return false;
        // A result column named so is what the database sorts by.
        for (const TSelectParser::Item& it : parser.items())
            if (it.alias.compare(m.captured(2), Qt::CaseInsensitive) == 0) return false;
        const QString way = m.captured(3).isEmpty() ? QStringLiteral("ASC") : m.captured(3).toUpper();
        if (i > 0 && way != direction) return false;
        direction = way;
    }
    return true;
}

QString TKeysetStmt::driverName()
{
    SQLHDBC main = m_hdbc->Handle();
    // The driver of a connection handle stays while its data source does.
    if (main != m_driverOf || m_hdbc->DataSource() != m_driverSource) {
        char drv[128] = {0};
        SQLSMALLINT len = 0;
        SQLGetInfo(main, SQL_DRIVER_NAME, drv, sizeof drv, &len);
        m_driverName = QString::fromUtf8(drv).toLower();
        m_driverOf = main;
        m_driverSource = m_hdbc->DataSource();
    }
    return m_driverName;
}

void TKeysetStmt::ensureReader()
{
    SQLHDBC main = m_hdbc->Handle();
    const QString driver = driverName();
    // Empty credentials are left out so the data source's own apply, as with SQLConnect.
    QString conn = QStringLiteral("DSN=%1;").arg(connValue(m_hdbc->DataSource()));
    if (!m_hdbc->UserName().isEmpty()) conn += QStringLiteral("UID=%1;").arg(connValue(m_hdbc->UserName()));
    if (!m_hdbc->Password().isEmpty()) conn += QStringLiteral("PWD=%1;").arg(connValue(m_hdbc->Password()));
    const bool sqlite = driver.contains(QLatin1String("sqlite"));
    // The options under which each driver streams a forward-only result.
    if (sqlite)
        conn += QStringLiteral("StepAPI=1;");
    else if (driver.contains(QLatin1String("psqlodbc")))
        conn += QStringLiteral("UseDeclareFetch=1;Fetch=%1;").arg(std::max<int>(m_rowSetSize, 64));
    if (m_reader && conn == m_readerConn) return;
    if (m_reader) closeCompanions();  // its statements before it
    m_reader.reset();
    m_readerConn.clear();
    check(m_reader.alloc(m_hdbc->Henv()->Handle()), main, SQL_NULL_HSTMT);
    const SQLRETURN rc = m_reader.driverConnect(utf8(conn));
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostic goes with the exception: the handle is freed at once.
        try {
            check(rc, m_reader, SQL_NULL_HSTMT);
        } catch (...) {
            if (TODBCError* e = Error(); e && e->Hdbc == m_reader) e->Hdbc = SQL_NULL_HDBC;
            m_reader.reset();
            throw;
        }
    }
    SQLHDBC dbc = m_reader;
    m_readerConn = conn;
    m_drainFirst = false;
    m_rowLocks = driver.contains(QLatin1String("psqlodbc"));
    if (sqlite) {
        // A reader that holds its lock would block every writer unless the
        // database keeps a write-ahead log: then the keys are read to the end
        // at once and the lock is let go.
        StmtHandle st;
        if (SQL_SUCCEEDED(st.alloc(dbc))) {
            const QByteArray q("PRAGMA journal_mode");
            if (SQL_SUCCEEDED(SQLExecDirect(st, text(q), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st)))
                m_drainFirst = catalogText(st, 1).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0;
        }
    }
}

void TKeysetStmt::keepParamValues()
{
    for (Param& p : m_paramSpecs) {
        const ParamBinding* rec = ParamRecord(p.no);
        const SQLLEN len = rec ? rec->Length : 0;
        p.copied = false;
        if (!p.data || len <= SQL_LEN_DATA_AT_EXEC_OFFSET) continue;  // sent at execution: as bound
        const char* d = static_cast<const char*>(p.data);
        qsizetype n = fixedBytes(p.ctype);
        if (len == SQL_NULL_DATA) n = std::max<qsizetype>(n, 1);
        else if (p.ctype == SQL_C_CHAR) n = (len == SQL_NTS ? qsizetype(qstrlen(d)) : qsizetype(len)) + 1;
        else if (n == 0) n = std::max<qsizetype>(len, 1);
        p.value = QByteArray(d, n);
        if (p.ctype == SQL_C_CHAR) p.value.back() = '\0';
        p.length = len;
        p.copied = true;
    }
}

void TKeysetStmt::bindUserParams(SQLHSTMT st)
{
    for (Param& p : m_paramSpecs) {
        ParamBinding* rec = ParamRecord(p.no);
        if (p.copied)
            check(SQLBindParameter(st, p.no, SQL_PARAM_INPUT, p.ctype, p.sqlType, p.precision, p.scale,
                                   p.value.data(), SQLLEN(p.value.size()), &p.length),
                  SQL_NULL_HDBC, st);
        else
            check(SQLBindParameter(st, p.no, SQL_PARAM_INPUT, p.ctype, p.sqlType, p.precision, p.scale,
                                   p.data, p.bufLen, rec ? &rec->Length : nullptr),
                  SQL_NULL_HDBC, st);
    }
}

void TKeysetStmt::openStream()
{
    const int rows = std::max<int>(1, m_rowSetSize);
    closeStream();
    // The stream stays prepared with its columns bound from one execution to
    // the next (a grid shown again for another user, say): only the
    // parameters, whose copies move, are bound again.
    const bool reuse = m_stream && m_streamPrepared == m_streamSql && scratchFits(m_streamBuf.get(), rows);
    if (reuse) {
        check(SQLFreeStmt(m_stream, SQL_RESET_PARAMS), m_reader, m_stream);
    } else {
        closeCompanionStream();
        check(m_stream.alloc(m_reader), m_reader, SQL_NULL_HSTMT);
        const QByteArray sql = utf8(m_streamSql);
        check(SQLPrepare(m_stream, text(sql), SQLINTEGER(sql.size())), m_reader, m_stream);
    }
    bindUserParams(m_stream);
    const SQLRETURN rc = SQLExecute(m_stream);
    if (rc != SQL_NO_DATA) check(rc, m_reader, m_stream);
    m_streamOpen = true;
    if (!reuse) {
        m_streamBuf = std::make_unique<Scratch>(*this, rows);
        check(m_streamBuf->bind(m_stream), m_reader, m_stream);
        m_streamPrepared = m_streamSql;
    }
    m_streamEnded = false;
}

void TKeysetStmt::openReaderStream()
{
    try {
        ensureReader();
        openStream();
    } catch (...) {
        m_readerConn.clear();  // a broken reader is connected anew next time
        throw;
    }
}

bool TKeysetStmt::scratchFits(const Scratch* s, int rows) const
{
    return s && s->rows == rows && s->cols.size() == size_t(m_numCols + m_keyCols.size() + m_exactCols.size());
}

void TKeysetStmt::closeStream()
{
    // Either way the reader's lock or transaction goes with the cursor. A
    // stream read to its end stays prepared for the next execution; one left
    // before its end is freed: a driver may go on from where it stopped when
    // the statement runs again (the SQLite driver's step mode does).
    if (m_streamOpen && !m_streamEnded) {
        closeCompanionStream();
        return;
    }
    if (m_stream && m_streamOpen) SQLFreeStmt(m_stream, SQL_CLOSE);
    m_streamOpen = false;
}

bool TKeysetStmt::probe()
{
    m_probeReady = false;
    const int r = std::max<int>(1, m_rowSetSize);
    // Only a statement with parameters (one user's rows, say) or one in the
    // order of its table's key (which the key's index gives at once) is read
    // ahead this way: a whole table sorted without an index would be sorted
    // twice. Long data is read a row at a time; a comment could swallow the
    // limit.
    if (m_probeRefused || (m_paramSpecs.isEmpty() && !m_orderedByKey) || m_hasLongData || m_streamHasComment)
        return false;
    if (m_probeSql.isEmpty() || m_probeSqlRows != r + 1) {
        m_probeSql = m_streamSql + QStringLiteral("\nLIMIT ") + QString::number(r + 1);
        m_probeSqlRows = r + 1;
    }
    const QString& sql = m_probeSql;
    const bool reuse = m_probe && m_probePrepared == sql && scratchFits(m_probeBuf.get(), r + 1);
    const auto refuse = [&] {
        // A database without LIMIT: the stream alone from now on.
        dropProbe();
        m_probeRefused = true;
        return false;
    };
    if (!reuse) {
        dropProbe();
        if (!SQL_SUCCEEDED(m_probe.alloc(m_hdbc->Handle()))) return refuse();
        const QByteArray q = utf8(sql);
        if (!SQL_SUCCEEDED(SQLPrepare(m_probe, text(q), SQLINTEGER(q.size())))) return refuse();
        m_probeBuf = std::make_unique<Scratch>(*this, r + 1);
        if (!SQL_SUCCEEDED(m_probeBuf->bind(m_probe))) return refuse();
        m_probePrepared = sql;
    } else {
        SQLFreeStmt(m_probe, SQL_RESET_PARAMS);
    }
    bindUserParams(m_probe);
    SQLRETURN rc = SQLExecute(m_probe);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return refuse();
    m_probeBuf->fetched = 0;
    rc = rc == SQL_NO_DATA ? rc
                           : SQLExtendedFetch(m_probe, SQL_FETCH_NEXT, 0, &m_probeBuf->fetched, m_probeBuf->status.data());
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return refuse();
    if (rc == SQL_NO_DATA) m_probeBuf->fetched = 0;
    const bool whole = int(m_probeBuf->fetched) <= r;
    // Read to its end before closing: a driver may otherwise go on from where
    // it stopped when the statement runs again.
    if (!whole) {
        SQLULEN more = 0;
        std::vector<SQLUSMALLINT> st(size_t(r + 1));
        while (SQL_SUCCEEDED(SQLExtendedFetch(m_probe, SQL_FETCH_NEXT, 0, &more, st.data()))) {
        }
    }
    SQLFreeStmt(m_probe, SQL_CLOSE);
    // Rows that sort alike (or a result in no stated order) may come in
    // another order without the limit: only the key's order lets the stream
    // go on from these rows; any other longer result is streamed from its start.
    if (!whole && !m_orderedByKey) return false;
    m_probeReady = true;
    m_probeWhole = whole;
    m_streamEnded = false;
    return true;
}

void TKeysetStmt::dropProbe()
{
    m_probe.reset();
    m_probeBuf.reset();
    m_probePrepared.clear();
    m_probeReady = false;
}

void TKeysetStmt::closeCompanionStream()
{
    m_stream.reset();
    m_streamOpen = false;
    m_streamPrepared.clear();
    m_streamBuf.reset();
}

bool TKeysetStmt::Execute()
{
    if (m_mode != Mode::Keyset) return THstmt::Execute();
    if (!m_active) Alloc();
    // The companions stay allocated (and the stream prepared) for this execution.
    closeStream();
    m_keys.clear();
    m_start = 0;
    m_at = At::Before;
    m_rowsFetched = 0;
    keepParamValues();
    if (probe()) return true;
    openReaderStream();
    if (m_drainFirst) streamTo(std::numeric_limits<qint64>::max(), 0);
    return true;
}

void TKeysetStmt::packKey(const Scratch& s, int srow, QByteArray& out) const
{
    // The packed form of TKeyset, straight from the buffers.
    out.clear();
    for (int k = 0; k < m_keyCols.size(); ++k) {
        const ColumnBinding& b = s.cols[size_t(m_numCols + k)];
        const SQLLEN ind = b.Indicators[size_t(srow)];
        qint32 len = -1;
        const char* e = static_cast<const char*>(b.Element(srow));
        if (ind != SQL_NULL_DATA) {
            const SQLLEN n = ind == SQL_NO_TOTAL ? SQLLEN(qstrnlen(e, size_t(b.ElementSize))) : ind;
            if (n >= b.ElementSize) throw ODBCOther(QStringLiteral("A key value is too long for the grid."));
            len = qint32(n);
        }
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        if (len > 0) out.append(e, len);
    }
}

void TKeysetStmt::readLong(SQLHSTMT st, SQLUSMALLINT c, ColumnBinding& to)
{
    ReadLongColumn(st, c, to, [&](SQLRETURN rc) {
        if (rc != SQL_NO_DATA) check(rc, SQL_NULL_HDBC, st);
    });
}

void TKeysetStmt::copyRow(const Scratch& s, int srow, int row)
{
    for (int c = 0; c < m_numCols; ++c) {
        const ColumnBinding& from = s.cols[size_t(c)];
        ColumnBinding& to = m_columns[size_t(c)];
        if (to.Long) {
            readLong(s.handle, SQLUSMALLINT(c + 1), to);
            continue;
        }
        memcpy(to.Element(row), from.Element(srow), size_t(to.ElementSize));
        to.Indicators[size_t(row)] = from.Indicators[size_t(srow)];
    }
    if (m_exactCols.isEmpty()) return;
    if (m_exact.size() <= size_t(row)) m_exact.resize(size_t(row) + 1);
    m_exact[size_t(row)] = exactText(s, srow);
}

QByteArray TKeysetStmt::exactText(const Scratch& s, int srow) const
{
    QByteArray out;
    const size_t first = size_t(m_numCols + m_keyCols.size());
    for (size_t i = first; i < s.cols.size(); ++i) {
        const ColumnBinding& b = s.cols[i];
        const char* e = static_cast<const char*>(b.Element(srow));
        if (b.Indicators[size_t(srow)] == SQL_NULL_DATA) out.append('\1');  // apart from an empty text
        else out.append(e, qsizetype(qstrnlen(e, size_t(b.ElementSize))));
        out.append('\0');
    }
    return out;
}

quint64 TKeysetStmt::rowVersion(const std::vector<ColumnBinding>& cols, int row, const QByteArray& exact) const
{
    quint64 h = 1469598103934665603ULL;
    auto mix = [&](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= quint8(p[i]);
            h *= 1099511628211ULL;
        }
    };
    for (int c = 0; c < m_numCols; ++c) {
        const ColumnBinding& b = cols[size_t(c)];
        const SQLLEN ind = b.Indicators[size_t(row)];
        mix(reinterpret_cast<const char*>(&ind), ind == SQL_NULL_DATA ? sizeof ind : 0);
        if (ind == SQL_NULL_DATA) continue;
        const char* e = static_cast<const char*>(b.Element(row));
        if (b.Long)
            mix(e, size_t(std::max<SQLLEN>(ind, 0)));
        else
            mix(e, b.CType == SQL_C_CHAR ? qstrnlen(e, size_t(b.ElementSize)) : size_t(b.ElementSize));
        mix("|", 1);
    }
    mix(exact.constData(), size_t(exact.size()));
    return h ? h : 1;  // 0 means "not read yet"
}

void TKeysetStmt::pauseStream()
{
    if (m_streamEnded || !m_streamOpen) return;
    // Read on as far again as read so far (so resuming costs little over a
    // whole scroll), then let go of the reader's cursor and with it its read
    // transaction: an open grid holds no lock and no snapshot while idle.
    const qint64 ahead = std::clamp<qint64>(m_keys.size(), std::max<int>(1, m_rowSetSize), kMaxReadAhead);
    streamTo(m_keys.size() + ahead, 0);
    closeStream();
}

void TKeysetStmt::resumeStream()
{
    // The statement runs again and the rows already read are passed over up to
    // the last of them still there: the keys of the last rows read mark the
    // place, so rows deleted or inserted meanwhile (by this statement or
    // another) neither repeat nor hide the rows that follow.
    const qint64 have = m_keys.size();
    const qint64 tail = std::min<qint64>(have, kResumeTail);
    QSet<QByteArray> tailKeys;
    for (qint64 i = have - tail; i < have; ++i) tailKeys.insert(m_keys.packed(i));
    // The first time, after the probe's rows, the reader is connected here.
    openReaderStream();
    qint64 seen = 0;
    bool matched = false;
    QList<QByteArray> pending;  // rows after the place found so far
    QByteArray packed;
    while (seen < have + tail) {
        SQLULEN fetched = 0;
        const SQLRETURN rc = SQLExtendedFetch(m_stream, SQL_FETCH_NEXT, 0, &fetched, m_streamBuf->status.data());
        if (rc == SQL_NO_DATA) {
            m_streamEnded = true;
            break;
        }
        check(rc, m_reader, m_stream);
        for (int j = 0; j < int(fetched); ++j) {
            ++seen;
            packKey(*m_streamBuf, j, packed);
            if (tailKeys.contains(packed)) {
                matched = true;
                pending.clear();
            } else if (matched || seen > have - tail) {
                // None of the last rows read is left (so far): by count of the
                // rows read before them.
                pending.append(packed);
            }
        }
        if (int(fetched) < m_streamBuf->rows) {
            m_streamEnded = true;
            break;
        }
    }
    for (const QByteArray& k : pending) m_keys.appendPacked(k, 0);
    if (m_streamEnded) closeStream();
}

void TKeysetStmt::streamTo(qint64 last, qint64 from)
{
    const int r = std::max<int>(1, m_rowSetSize);
    QByteArray packed;
    // Row j of s is the next row of the result.
    const auto take = [&](const Scratch& s, int j) {
        const qint64 idx = m_keys.size() + 1;
        quint64 version = 0;
        if (from > 0 && idx >= from && idx < from + r) {
            const int row = int(idx - from);
            copyRow(s, j, row);
            m_fresh[size_t(row)] = true;
            version = rowVersion(row);
        }
        packKey(s, j, packed);
        m_keys.appendPacked(packed, version);
    };
    if (m_probeReady && m_keys.size() < last) {
        // The result's first rows (or all of it), read by the probe; the
        // stream goes on from them only when rows past them are wanted.
        m_probeReady = false;
        for (int j = 0; j < int(m_probeBuf->fetched); ++j) take(*m_probeBuf, j);
        m_streamEnded = m_probeWhole;
    }
    if (!m_streamEnded && !m_streamOpen && m_keys.size() < last) resumeStream();
    while (!m_streamEnded && m_keys.size() < last) {
        SQLULEN fetched = 0;
        const SQLRETURN rc = SQLExtendedFetch(m_stream, SQL_FETCH_NEXT, 0, &fetched,
                                              m_streamBuf->status.data());
        if (rc == SQL_NO_DATA) {
            m_streamEnded = true;
            break;
        }
        check(rc, m_reader, m_stream);
        for (int j = 0; j < int(fetched); ++j) take(*m_streamBuf, j);
        if (int(fetched) < r) {
            m_streamEnded = true;
            break;
        }
    }
    // Let go of the reader's cursor (and its lock or transaction) at once.
    if (m_streamEnded) closeStream();
}

int TKeysetStmt::bindKey(SQLHSTMT st, int no, const QList<TKeyset::Part>& key, const QList<int>& cols,
                         KeyParams& params)
{
    for (int k : cols) {
        const TKeyset::Part& p = key.at(k);
        if (p.null) continue;
        params.values.push_back(p.bytes);
        params.lengths.push_back(SQLLEN(p.bytes.size()));
        const SQLULEN size = std::max<SQLULEN>(std::max<SQLULEN>(m_keyCols[k].size, SQLULEN(p.bytes.size())), 1);
        check(SQLBindParameter(st, SQLUSMALLINT(no++), SQL_PARAM_INPUT, SQL_C_CHAR, m_keyCols[k].sqlType,
                               size, 0, params.values.back().data(), SQLLEN(p.bytes.size()), &params.lengths.back()),
              SQL_NULL_HDBC, st);
    }
    return no;
}

QString TKeysetStmt::keyCondition(const QString& prefix, const QList<int>& cols,
                                  const QList<TKeyset::Part>& key, const QList<int>& names) const
{
    QStringList parts;
    for (int i = 0; i < cols.size(); ++i) {
        const int k = cols.at(i);
        const QString col = names.isEmpty() ? prefix + QStringLiteral("qrs_k") + QString::number(k + 1)
                                            : prefix + SqlText::identifier(m_keyCols[k].column);
        parts << (key.at(k).null ? col + QStringLiteral(" IS NULL") : col + QStringLiteral(" = ?"));
    }
    return '(' + parts.join(QStringLiteral(" AND ")) + ')';
}

int TKeysetStmt::firstKeyParam() const
{
    int no = 1;
    for (const Param& p : m_paramSpecs) no = std::max<int>(no, p.no + 1);
    return no;
}

QList<int> TKeysetStmt::allKeyCols() const
{
    QList<int> all;
    for (int k = 0; k < m_keyCols.size(); ++k) all << k;
    return all;
}

void TKeysetStmt::refetch(const QList<int>& rows)
{
    if (rows.isEmpty()) return;
    const QList<int> all = allKeyCols();
    // Rows alike in every key column (a table without key) share one entry.
    QHash<QByteArray, QList<int>> wanted;
    QList<QList<TKeyset::Part>> keys;
    QStringList conds;
    for (int row : rows) {
        const qint64 idx = m_start - 1 + row;
        keys.append(m_keys.key(idx));
        wanted[m_keys.packed(idx)].append(row);
        conds << keyCondition(QStringLiteral("qrs_q."), all, keys.back(), {});
    }
    const QString sql = QStringLiteral("SELECT * FROM (") + m_refetchBase + QStringLiteral(") qrs_q WHERE ") +
                        conds.join(QStringLiteral(" OR "));
    SQLHDBC main = m_hdbc->Handle();
    if (!m_work) allocOnMain(m_work);
    StmtHandle::resetStatement(m_work);
    const QByteArray q = utf8(sql);
    check(SQLPrepare(m_work, text(q), SQLINTEGER(q.size())), main, m_work);
    bindUserParams(m_work);
    KeyParams params;
    int no = firstKeyParam();
    for (const auto& key : keys) no = bindKey(m_work, no, key, all, params);
    const SQLRETURN rc = SQLExecute(m_work);
    if (rc != SQL_NO_DATA) check(rc, main, m_work);
    Scratch s(*this, std::max<int>(1, m_rowSetSize));
    check(s.bind(m_work), main, m_work);
    QSet<int> seen;
    QByteArray packed;
    SQLRETURN frc;
    while ((frc = SQLExtendedFetch(m_work, SQL_FETCH_NEXT, 0, &s.fetched, s.status.data())) != SQL_NO_DATA) {
        check(frc, main, m_work);
        for (int j = 0; j < int(s.fetched); ++j) {
            packKey(s, j, packed);
            const auto it = wanted.find(packed);
            if (it == wanted.end() || it->isEmpty()) continue;
            const int row = it->takeFirst();
            seen.insert(row);
            copyRow(s, j, row);
            const qint64 idx = m_start - 1 + row;
            const quint64 v = rowVersion(row);
            const quint64 before = m_keys.version(idx);
            statuses()[row] = before == 0 || before == v ? SQL_ROW_SUCCESS : SQL_ROW_UPDATED;
            m_keys.setVersion(idx, v);
        }
        if (int(s.fetched) < s.rows) break;
    }
    SQLFreeStmt(m_work, SQL_CLOSE);
    for (int row : rows)
        if (!seen.contains(row)) {
            m_keys.setDeleted(m_start - 1 + row);
            statuses()[row] = SQL_ROW_DELETED;
            for (int c = 0; c < m_numCols; ++c) m_columns[size_t(c)].Indicators[size_t(row)] = SQL_NULL_DATA;
        }
}

bool TKeysetStmt::Fetch(SQLUSMALLINT FetchType, SQLLEN Row)
{
    if (m_mode != Mode::Keyset) return THstmt::Fetch(FetchType, Row);
    if (!m_colsBound) BindCols();
    const qint64 r = std::max<int>(1, m_rowSetSize);
    const qint64 huge = std::numeric_limits<qint64>::max();
    qint64 s = 0;
    switch (FetchType) {
    case SQL_FETCH_FIRST: s = 1; break;
    case SQL_FETCH_NEXT:
        if (m_at == At::After) return false;
        s = m_at == At::Before ? 1 : m_start + r;
        break;
    case SQL_FETCH_PRIOR:
        if (m_at == At::Before || (m_at == At::On && m_start <= 1)) {
            m_at = At::Before;
            return false;
        }
        if (m_at == At::After) {
            streamTo(huge, 0);
            s = std::max<qint64>(1, m_keys.size() - r + 1);
        } else {
            s = std::max<qint64>(1, m_start - r);
        }
        break;
    case SQL_FETCH_LAST:
        streamTo(huge, 0);
        s = std::max<qint64>(1, m_keys.size() - r + 1);
        break;
    case SQL_FETCH_ABSOLUTE:
        if (Row < 0) {
            streamTo(huge, 0);
            s = m_keys.size() + Row + 1;
        } else {
            s = Row;
        }
        break;
    case SQL_FETCH_RELATIVE:
        s = (m_at == At::On ? m_start : m_at == At::Before ? 0 : m_keys.size() + 1) + Row;
        break;
    default:
        throw ODBCOther(QStringLiteral("ODBC Return Code ") + QString::number(SQL_ERROR));
    }
    if (s < 1) {
        m_at = At::Before;
        m_start = 0;
        return false;
    }
    m_fresh.assign(size_t(r), false);
    ClearRowRefusals();
    streamTo(s + r - 1, s);
    if (s > m_keys.size()) {
        pauseStream();
        m_at = At::After;
        m_start = 0;
        return false;
    }
    m_start = s;
    m_at = At::On;
    const int n = int(std::min<qint64>(r, m_keys.size() - s + 1));
    m_rowsFetched = SQLULEN(n);
    QList<int> again;
    for (int i = 0; i < int(r); ++i) {
        if (i >= n) {
            statuses()[i] = SQL_ROW_NOROW;
        } else if (m_fresh[size_t(i)]) {
            statuses()[i] = SQL_ROW_SUCCESS;
        } else if (m_keys.deleted(s - 1 + i)) {
            statuses()[i] = SQL_ROW_DELETED;
            for (int c = 0; c < m_numCols; ++c) m_columns[size_t(c)].Indicators[size_t(i)] = SQL_NULL_DATA;
        } else {
            again << i;
        }
    }
    refetch(again);
    pauseStream();
    // Only the rows fetched are compared later; the shadow keeps its memory.
    m_shadow.resize(size_t(m_numCols));
    for (int c = 0; c < m_numCols; ++c) m_shadow[size_t(c)].CopyRows(m_columns[size_t(c)], m_rowsFetched);
    if (m_populateMode)
        if (TRowPopulator* p = ActivePopulator()) p->ShowRow(*this);
    return true;
}

bool TKeysetStmt::RefreshRow(SQLUSMALLINT Row)
{
    if (m_mode != Mode::Keyset) return THstmt::RefreshRow(Row);
    if (m_at != At::On) return false;
    QList<int> rows;
    for (int i = 0; i < int(m_rowsFetched); ++i)
        if ((Row == 0 || i == Row - 1) && !m_keys.deleted(m_start - 1 + i)) rows << i;
    refetch(rows);
    for (int i = 0; i < m_numCols; ++i) m_shadow[size_t(i)] = m_columns[size_t(i)];
    if (m_populateMode)
        if (TRowPopulator* p = ActivePopulator()) p->ShowRow(*this);
    return true;
}

QString TKeysetStmt::refuseNullKey(int table, const QList<TKeyset::Part>& key) const
{
    const TableInfo& t = m_tables[table];
    bool anyNull = false, allNull = true;
    for (int k : t.keyCols) {
        if (key.at(k).null) anyNull = true;
        else allNull = false;
    }
    // A NULL key part matches no row or, for a table without key, possibly
    // another row that happens to be all NULL.
    if (t.wholeRow ? allNull : anyNull)
        return QStringLiteral("The row of table %1 has a NULL key value and cannot be written.").arg(t.name);
    return QString();
}

SQLLEN TKeysetStmt::lockRow(SQLHSTMT st, int table, const QList<TKeyset::Part>& key)
{
    const TableInfo& t = m_tables[table];
    SQLHDBC main = m_hdbc->Handle();
    StmtHandle::resetStatement(st);
    // The rows the key matches, locked where the database can: nobody changes
    // them between the comparison below and the write. (SQLite's single
    // writer makes a write after another's commit fail instead.)
    QString sql = QStringLiteral("SELECT 1 FROM ") + t.target + QStringLiteral(" WHERE ") +
                  keyCondition({}, t.keyCols, key, t.keyCols);
    if (m_rowLocks) sql += QStringLiteral(" FOR UPDATE");
    const QByteArray q = utf8(sql);
    check(SQLPrepare(st, text(q), SQLINTEGER(q.size())), main, st);
    KeyParams params;
    bindKey(st, 1, key, t.keyCols, params);
    check(SQLExecute(st), main, st);
    SQLLEN n = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(st)) != SQL_NO_DATA) {
        check(rc, main, st);
        ++n;
    }
    SQLFreeStmt(st, SQL_CLOSE);
    return n;
}

bool TKeysetStmt::readStored(const QList<TKeyset::Part>& key, Scratch& s)
{
    const QList<int> all = allKeyCols();
    const QString sql = QStringLiteral("SELECT * FROM (") + m_refetchBase + QStringLiteral(") qrs_q WHERE ") +
                        keyCondition(QStringLiteral("qrs_q."), all, key, {});
    SQLHDBC main = m_hdbc->Handle();
    if (!m_work) allocOnMain(m_work);
    SQLHSTMT st = m_work;
    StmtHandle::resetStatement(st);
    // s's buffers are let go of on every way out.
    struct Unbind {
        SQLHSTMT h;
        ~Unbind()
        {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeStmt(h, SQL_UNBIND);
        }
    } unbind{st};
    const QByteArray q = utf8(sql);
    check(SQLPrepare(st, text(q), SQLINTEGER(q.size())), main, st);
    bindUserParams(st);
    KeyParams params;
    bindKey(st, firstKeyParam(), key, all, params);
    const SQLRETURN rc = SQLExecute(st);
    if (rc == SQL_NO_DATA) return false;
    check(rc, main, st);
    check(s.bind(st), main, st);
    const QByteArray wanted = TKeyset::pack(key);
    QByteArray packed;
    SQLRETURN frc;
    while ((frc = SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &s.fetched, s.status.data())) != SQL_NO_DATA) {
        check(frc, main, st);
        packKey(s, 0, packed);
        if (packed != wanted) continue;
        for (int c = 0; c < m_numCols; ++c)
            if (s.cols[size_t(c)].Long) readLong(st, SQLUSMALLINT(c + 1), s.cols[size_t(c)]);
        return true;
    }
    return false;
}

bool TKeysetStmt::writeRow(int row, bool remove)
{
    const qint64 idx = m_start - 1 + row;
    if (m_keys.deleted(idx)) {
        statuses()[row] = SQL_ROW_DELETED;
        return false;
    }
    QList<TKeyset::Part> key = m_keys.key(idx);
    // The tables this row writes to, with the columns each one takes.
    QMap<int, QList<int>> written;
    if (remove) {
        written.insert(0, {});
    } else {
        for (int c = 0; c < m_numCols; ++c) {
            if (m_columns[size_t(c)].Indicators[size_t(row)] == SQL_IGNORE) continue;
            if (m_colTable[c] < 0)
                throw ODBCOther(QStringLiteral("Column %1 of %2 is not a table column and cannot be updated.")
                                    .arg(c + 1)
                                    .arg(OwnerName()));
            written[m_colTable[c]].append(c);
        }
    }
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const QString why = refuseNullKey(it.key(), key);
        if (!why.isEmpty()) {
            SetRowRefusal(row + 1, why);
            statuses()[row] = SQL_ROW_ERROR;
            return false;
        }
    }
    SQLHDBC main = m_hdbc->Handle();
    if (!m_work) allocOnMain(m_work);
    // Every statement of the row, or none: one transaction, rolled back unless
    // each statement found exactly its one row.
    RowTransaction tx(main, [&](SQLRETURN rc) { check(rc, main, SQL_NULL_HSTMT); });
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const SQLLEN n = lockRow(m_work, it.key(), key);
        if (n == 1) continue;
        // None: gone (or its key changed). Several: rows nothing tells apart.
        statuses()[row] = n == 0 ? SQL_ROW_DELETED : SQL_ROW_ERROR;
        return false;
    }
    // Unchanged since fetched: every shown value, of every type, read again
    // the same way and compared whole.
    Scratch now(*this, 1);
    if (!readStored(key, now)) {
        statuses()[row] = SQL_ROW_DELETED;
        return false;
    }
    if (rowVersion(now.cols, 0, exactText(now, 0)) != rowVersion(m_shadow, row, exactOf(row))) {
        statuses()[row] = SQL_ROW_UPDATED;
        return false;
    }
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const int t = it.key();
        const TableInfo& table = m_tables[t];
        QList<int> cols;
        for (int c : it.value()) {
            ColumnBinding& b = m_columns[size_t(c)];
            const ColumnBinding& old = m_shadow[size_t(c)];
            SQLLEN& ind = b.Indicators[size_t(row)];
            // A text that came cut by its buffer and was left as it is stays as stored.
            if (old.Truncated(row) && ind == old.Indicators[size_t(row)] &&
                memcmp(b.Element(row), old.Element(row), size_t(b.ElementSize)) == 0)
                continue;
            if (!b.Long && b.CType == SQL_C_CHAR && ind != SQL_NULL_DATA &&
                (ind == SQL_NO_TOTAL || ind >= b.BufferLength))
                ind = SQLLEN(qstrnlen(static_cast<const char*>(b.Element(row)), size_t(b.ElementSize - 1)));
            cols << c;
        }
        if (!remove && cols.isEmpty()) continue;
        StmtHandle::resetStatement(m_work);
        QStringList sets;
        for (int c : cols) sets << SqlText::identifier(m_colName[c]) + QStringLiteral(" = ?");
        QString sql = remove ? QStringLiteral("DELETE FROM ") + table.target
                             : QStringLiteral("UPDATE ") + table.target + QStringLiteral(" SET ") + sets.join(", ");
        sql += QStringLiteral(" WHERE ") + keyCondition({}, table.keyCols, key, table.keyCols);
        const QByteArray q = utf8(sql);
        check(SQLPrepare(m_work, text(q), SQLINTEGER(q.size())), main, m_work);
        int no = 1;
        for (int c : cols) {
            ColumnBinding& b = m_columns[size_t(c)];
            SQLLEN& ind = b.Indicators[size_t(row)];
            // Long data goes whole, its length the indicator's.
            const SQLLEN room = b.Long ? SQLLEN(b.LongData.size()) : b.BufferLength;
            check(SQLBindParameter(m_work, SQLUSMALLINT(no++), SQL_PARAM_INPUT, b.CType, b.SqlType,
                                   paramSize(b, ind), paramScale(b), b.Element(row), room, &ind),
                  main, m_work);
        }
        KeyParams params;
        bindKey(m_work, no, key, table.keyCols, params);
        const SQLRETURN rc = SQLExecute(m_work);
        SQLLEN count = 0;
        if (rc != SQL_NO_DATA) {
            check(rc, main, m_work);
            check(SQLRowCount(m_work, &count), main, m_work);
        }
        SQLFreeStmt(m_work, SQL_CLOSE);
        if (count != 1) {
            statuses()[row] = SQL_ROW_ERROR;
            return false;
        }
        // A changed key column: the row is found by its new key from now on.
        for (int c : cols) {
            const ColumnBinding& b = m_columns[size_t(c)];
            for (int k : table.keyCols)
                if (m_keyCols[k].column.compare(m_colName[c], Qt::CaseInsensitive) == 0) {
                    TKeyset::Part p;
                    p.null = b.Indicators[size_t(row)] == SQL_NULL_DATA;
                    if (!p.null)
                        p.bytes = b.CType == SQL_C_CHAR ? QByteArray(static_cast<const char*>(b.Element(row)))
                                                        : ValueToText(b.CType, b.Element(row)).trimmed().toUtf8();
                    key[k] = p;
                }
        }
    }
    // What is stored now is what a next write of this row compares with.
    if (!remove && readStored(key, now)) {
        if (size_t(row) < m_exact.size()) m_exact[size_t(row)] = exactText(now, 0);
        for (int c = 0; c < m_numCols; ++c) {
            ColumnBinding& to = m_shadow[size_t(c)];
            if (to.Long) to.LongData = now.cols[size_t(c)].LongData;
            memcpy(to.Element(row), now.cols[size_t(c)].Element(0), size_t(to.ElementSize));
            to.Indicators[size_t(row)] = now.cols[size_t(c)].Indicators[0];
        }
    }
    tx.commit();
    if (remove) {
        m_keys.setDeleted(idx);
        statuses()[row] = SQL_ROW_DELETED;
    } else {
        m_keys.replaceKey(idx, key);
        m_keys.setVersion(idx, 0);
        statuses()[row] = SQL_ROW_UPDATED;
    }
    return true;
}

bool TKeysetStmt::refuseWrites(SQLUSMALLINT Row)
{
    if (!m_colsBound) BindCols();
    const int rows = m_mode == Mode::Keyset ? int(m_rowsFetched) : std::max<int>(1, int(m_rowsFetched));
    for (int i = 0; i < rows && i < std::max<int>(1, m_rowSetSize); ++i)
        if (Row == 0 || i == Row - 1) {
            SetRowRefusal(i + 1, m_writeRefusal);
            statuses()[i] = SQL_ROW_ERROR;
        }
    // A record navigator reports it as the failure of its command.
    if (m_populateMode) throw ODBCOther(m_writeRefusal);
    return false;
}

bool TKeysetStmt::UpdateRow(SQLUSMALLINT Row)
{
    if (!m_writeRefusal.isEmpty()) return refuseWrites(Row);
    if (m_mode != Mode::Keyset) return THstmt::UpdateRow(Row);
    if (m_at != At::On) return false;
    if (m_populateMode) {
        for (int c = 0; c < m_numCols; ++c) m_columns[size_t(c)].Indicators[0] = SQL_IGNORE;
        if (TRowPopulator* p = ActivePopulator()) p->PutRow(*this);
        // A control whose value does not fit its column is reported, not left out.
        if (!RowRefusal(1).isEmpty()) throw ODBCOther(RowRefusal(1));
    }
    bool ok = true;
    for (int i = 0; i < int(m_rowsFetched); ++i)
        if (Row == 0 || i == Row - 1) ok = writeRow(i, false) && ok;
    return ok;
}

bool TKeysetStmt::DeleteRow(SQLUSMALLINT Row)
{
    if (!m_writeRefusal.isEmpty()) return refuseWrites(Row);
    if (m_mode != Mode::Keyset) return THstmt::DeleteRow(Row);
    if (m_at != At::On) return false;
    bool ok = true;
    for (int i = 0; i < int(m_rowsFetched); ++i)
        if (Row == 0 || i == Row - 1) ok = writeRow(i, true) && ok;
    return ok;
}
