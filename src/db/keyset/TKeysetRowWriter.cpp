#include "TKeysetRowWriter.h"

#include "ColumnBinding.h"
#include "ODBCOther.h"
#include "SqlText.h"
#include "THstmt.h"
#include "TKeysetBuffer.h"
#include "TKeysetChecker.h"
#include "TKeysetParams.h"
#include "TKeysetQuery.h"
#include "TValueText.h"

#include <QMap>

#include <sqlext.h>

#include <algorithm>
#include <cstring>

namespace {
SQLCHAR* text(const QByteArray& b) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData())); }

// The ODBC connection option that makes a group of statements one transaction,
// rolled back unless committed; a transaction the caller already holds is left to it.
class RowTransaction {
public:
    RowTransaction(SQLHDBC dbc, TKeysetChecker& checker) : m_dbc(dbc), m_checker(checker)
    {
        SQLULEN ac = SQL_AUTOCOMMIT_ON;
        SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &ac, 0, nullptr);
        m_own = ac == SQL_AUTOCOMMIT_ON;
        if (m_own)
            m_checker.check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0), dbc,
                            SQL_NULL_HSTMT);
    }
    ~RowTransaction() { end(SQL_ROLLBACK); }
    RowTransaction(const RowTransaction&) = delete;
    RowTransaction& operator=(const RowTransaction&) = delete;
    // A commit the database refuses (a deferred constraint, say) raises with
    // its diagnostic; the destructor then rolls back.
    void commit()
    {
        if (!m_own || m_done) return;
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
        if (!SQL_SUCCEEDED(rc)) m_checker.check(rc, m_dbc, SQL_NULL_HSTMT);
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
    TKeysetChecker& m_checker;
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

TKeysetRowWriter::TKeysetRowWriter(const TKeysetQuery& query, TKeysetParams& params, TKeysetChecker& checker)
    : m_query(query), m_params(params), m_checker(checker)
{
}

SQLHSTMT TKeysetRowWriter::work(SQLHDBC main)
{
    if (!m_work) m_checker.check(m_work.alloc(main), main, SQL_NULL_HSTMT);
    StmtHandle::resetStatement(m_work);
    return m_work;
}

int TKeysetRowWriter::bindKey(SQLHSTMT st, int no, const QList<TKeyset::Part>& key, const QList<int>& cols,
                              KeyParams& params)
{
    for (int k : cols) {
        const TKeyset::Part& p = key.at(k);
        if (p.null) continue;
        const TKeysetQuery::KeyCol& kc = m_query.keyCols().at(k);
        params.values.push_back(p.bytes);
        params.lengths.push_back(SQLLEN(p.bytes.size()));
        const SQLULEN size = std::max<SQLULEN>(std::max<SQLULEN>(kc.size, SQLULEN(p.bytes.size())), 1);
        m_checker.check(SQLBindParameter(st, SQLUSMALLINT(no++), SQL_PARAM_INPUT, SQL_C_CHAR, kc.sqlType, size, 0,
                                         params.values.back().data(), SQLLEN(p.bytes.size()),
                                         &params.lengths.back()),
                        SQL_NULL_HDBC, st);
    }
    return no;
}

QString TKeysetRowWriter::refuseNullKey(int table, const QList<TKeyset::Part>& key) const
{
    const TKeysetQuery::Table& t = m_query.tables().at(table);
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

SQLLEN TKeysetRowWriter::lockRow(SQLHDBC main, int table, const QList<TKeyset::Part>& key)
{
    const SQLHSTMT st = work(main);
    // The rows the key matches, locked where the database can: nobody changes
    // them between the comparison and the write. (SQLite's single writer
    // makes a write after another's commit fail instead.)
    const QByteArray q = m_query.lockSql(table, key, m_query.postgres()).toUtf8();
    m_checker.check(SQLPrepare(st, text(q), SQLINTEGER(q.size())), main, st);
    KeyParams params;
    bindKey(st, 1, key, m_query.tables().at(table).keyCols, params);
    m_checker.check(SQLExecute(st), main, st);
    SQLLEN n = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(st)) != SQL_NO_DATA) {
        m_checker.check(rc, main, st);
        ++n;
    }
    SQLFreeStmt(st, SQL_CLOSE);
    return n;
}

bool TKeysetRowWriter::readStored(SQLHDBC main, const QList<TKeyset::Part>& key, TKeysetBuffer& s)
{
    const SQLHSTMT st = work(main);
    // s's buffers are let go of on every way out.
    struct Unbind {
        SQLHSTMT h;
        ~Unbind()
        {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeStmt(h, SQL_UNBIND);
        }
    } unbind{st};
    const QByteArray q = m_query.byKeysSql({key}).toUtf8();
    m_checker.check(SQLPrepare(st, text(q), SQLINTEGER(q.size())), main, st);
    m_params.bind(st, m_checker);
    KeyParams params;
    bindKey(st, m_params.firstFree(), key, m_query.allKeyCols(), params);
    const SQLRETURN rc = SQLExecute(st);
    if (rc == SQL_NO_DATA) return false;
    m_checker.check(rc, main, st);
    m_checker.check(s.bind(st), main, st);
    const QByteArray wanted = TKeyset::pack(key);
    QByteArray packed;
    SQLRETURN frc;
    while ((frc = SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &s.fetched, s.status.data())) != SQL_NO_DATA) {
        m_checker.check(frc, main, st);
        s.packKey(0, packed);
        if (packed != wanted) continue;
        for (int c = 0; c < m_query.numCols(); ++c)
            if (s.cols[size_t(c)].Long)
                THstmt::ReadLongColumn(st, SQLUSMALLINT(c + 1), s.cols[size_t(c)], [&](SQLRETURN r) {
                    if (r != SQL_NO_DATA) m_checker.check(r, SQL_NULL_HDBC, st);
                });
        return true;
    }
    return false;
}

TKeysetRowWriter::Outcome TKeysetRowWriter::write(SQLHDBC main, TKeyset& keys, qint64 idx, const Row& row,
                                                  bool remove, const QString& owner)
{
    const int r = row.index;
    const int numCols = m_query.numCols();
    Outcome out;
    const auto fail = [&](SQLUSMALLINT status) {
        out.status = status;
        return out;
    };
    if (keys.deleted(idx)) return fail(SQL_ROW_DELETED);
    QList<TKeyset::Part> key = keys.key(idx);
    // The tables this row writes to, with the columns each one takes.
    QMap<int, QList<int>> written;
    if (remove) {
        written.insert(0, {});
    } else {
        for (int c = 0; c < numCols; ++c) {
            if (row.values[size_t(c)].Indicators[size_t(r)] == SQL_IGNORE) continue;
            if (m_query.colTable(c) < 0)
                throw ODBCOther(QStringLiteral("Column %1 of %2 is not a table column and cannot be updated.")
                                    .arg(c + 1)
                                    .arg(owner));
            written[m_query.colTable(c)].append(c);
        }
    }
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        out.refusal = refuseNullKey(it.key(), key);
        if (!out.refusal.isEmpty()) return fail(SQL_ROW_ERROR);
    }
    // Every statement of the row, or none: one transaction, rolled back unless
    // each statement found exactly its one row.
    RowTransaction tx(main, m_checker);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const SQLLEN n = lockRow(main, it.key(), key);
        if (n == 1) continue;
        // None: gone (or its key changed). Several: rows nothing tells apart.
        return fail(n == 0 ? SQL_ROW_DELETED : SQL_ROW_ERROR);
    }
    // Unchanged since fetched: every shown value, of every type, read again
    // the same way and compared whole.
    TKeysetBuffer now(row.values, m_query, 1);
    if (!readStored(main, key, now)) return fail(SQL_ROW_DELETED);
    const QByteArray exact = row.exact ? *row.exact : QByteArray();
    if (TKeysetBuffer::rowVersion(now.cols, numCols, 0, now.exactText(0)) !=
        TKeysetBuffer::rowVersion(row.shadow, numCols, r, exact))
        return fail(SQL_ROW_UPDATED);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const TKeysetQuery::Table& table = m_query.tables().at(it.key());
        QList<int> cols;
        for (int c : it.value()) {
            ColumnBinding& b = row.values[size_t(c)];
            const ColumnBinding& old = row.shadow[size_t(c)];
            SQLLEN& ind = b.Indicators[size_t(r)];
            // A text that came cut by its buffer and was left as it is stays as stored.
            if (old.Truncated(r) && ind == old.Indicators[size_t(r)] &&
                memcmp(b.Element(r), old.Element(r), size_t(b.ElementSize)) == 0)
                continue;
            if (!b.Long && b.CType == SQL_C_CHAR && ind != SQL_NULL_DATA &&
                (ind == SQL_NO_TOTAL || ind >= b.BufferLength))
                ind = SQLLEN(qstrnlen(static_cast<const char*>(b.Element(r)), size_t(b.ElementSize - 1)));
            cols << c;
        }
        if (!remove && cols.isEmpty()) continue;
        const SQLHSTMT st = work(main);
        QStringList sets;
        for (int c : cols) sets << SqlText::identifier(m_query.colName(c)) + QStringLiteral(" = ?");
        QString sql = remove ? QStringLiteral("DELETE FROM ") + table.target
                             : QStringLiteral("UPDATE ") + table.target + QStringLiteral(" SET ") + sets.join(", ");
        sql += QStringLiteral(" WHERE ") + m_query.keyCondition({}, table.keyCols, key, true);
        const QByteArray q = sql.toUtf8();
        m_checker.check(SQLPrepare(st, text(q), SQLINTEGER(q.size())), main, st);
        int no = 1;
        for (int c : cols) {
            ColumnBinding& b = row.values[size_t(c)];
            SQLLEN& ind = b.Indicators[size_t(r)];
            // Long data goes whole, its length the indicator's.
            const SQLLEN room = b.Long ? SQLLEN(b.LongData.size()) : b.BufferLength;
            m_checker.check(SQLBindParameter(st, SQLUSMALLINT(no++), SQL_PARAM_INPUT, b.CType, b.SqlType,
                                             paramSize(b, ind), paramScale(b), b.Element(r), room, &ind),
                            main, st);
        }
        KeyParams params;
        bindKey(st, no, key, table.keyCols, params);
        const SQLRETURN rc = SQLExecute(st);
        SQLLEN count = 0;
        if (rc != SQL_NO_DATA) {
            m_checker.check(rc, main, st);
            m_checker.check(SQLRowCount(st, &count), main, st);
        }
        SQLFreeStmt(st, SQL_CLOSE);
        if (count != 1) return fail(SQL_ROW_ERROR);
        // A changed key column: the row is found by its new key from now on.
        for (int c : cols) {
            const ColumnBinding& b = row.values[size_t(c)];
            for (int k : table.keyCols)
                if (m_query.keyCols().at(k).column.compare(m_query.colName(c), Qt::CaseInsensitive) == 0) {
                    TKeyset::Part p;
                    p.null = b.Indicators[size_t(r)] == SQL_NULL_DATA;
                    if (!p.null)
                        p.bytes = b.CType == SQL_C_CHAR
                                      ? QByteArray(static_cast<const char*>(b.Element(r)))
                                      : THstmt::ValueToText(b.CType, b.Element(r)).trimmed().toUtf8();
                    key[k] = p;
                }
        }
    }
    // What is stored now is what a next write of this row compares with.
    if (!remove && readStored(main, key, now)) {
        if (row.exact) *row.exact = now.exactText(0);
        for (int c = 0; c < numCols; ++c) {
            ColumnBinding& to = row.shadow[size_t(c)];
            if (to.Long) to.LongData = now.cols[size_t(c)].LongData;
            memcpy(to.Element(r), now.cols[size_t(c)].Element(0), size_t(to.ElementSize));
            to.Indicators[size_t(r)] = now.cols[size_t(c)].Indicators[0];
        }
    }
    tx.commit();
    if (remove) {
        keys.setDeleted(idx);
        out.status = SQL_ROW_DELETED;
    } else {
        keys.replaceKey(idx, key);
        keys.setVersion(idx, 0);
        out.status = SQL_ROW_UPDATED;
    }
    out.written = true;
    return out;
}
