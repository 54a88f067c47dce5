#include "TKeysetQuery.h"

#include "ColumnBinding.h"
#include "SqlText.h"
#include "StmtHandle.h"
#include "THdbc.h"
#include "TKeysetChecker.h"

#include <QRegularExpression>

#include <sqlext.h>

#include <algorithm>

namespace {
constexpr int kMaxKeyBytes = 4096;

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
}  // namespace

bool TKeysetQuery::parse(const QString& sql, const QString& driver)
{
    *this = TKeysetQuery();
    m_sql = sql;
    m_driver = driver;
    m_parser.emplace(sql, postgres());
    // A computed column (an aggregate, known or not, among them) ties a result
    // row to no one row of a table: nothing is written through the statement.
    if (!m_parser->computedItem().isEmpty())
        m_writeRefusal = QStringLiteral("The rows of this statement cannot be written: its column %1 is "
                                        "computed, not a column of a table.")
                             .arg(m_parser->computedItem());
    if (!m_parser->keyable()) {
        m_reason = m_parser->reason();
        return false;
    }
    return true;
}

bool TKeysetQuery::describe(THdbc& main, SQLHSTMT prepared, const std::vector<ColumnBinding>& resultCols,
                            int numCols, TKeysetChecker& checker)
{
    const TSelectParser& parser = *m_parser;
    m_numCols = numCols;
    for (const TSelectParser::Table& t : parser.tables())
        m_tables.append({t.ref(), t.name, t.only ? QStringLiteral("ONLY ") + t.name : t.name, {}, false});

    // Which table and column each result column comes from: the driver's
    // description, else the select list as written.
    QList<QString> driverTable(m_tables.size());
    for (int c = 1; c <= numCols; ++c) {
        char buf[256];
        SQLSMALLINT len = 0;
        SQLLEN num = 0;
        auto attr = [&](SQLUSMALLINT a) {
            buf[0] = 0;
            if (!SQL_SUCCEEDED(SQLColAttributes(prepared, SQLUSMALLINT(c), a, buf, sizeof buf, &len, &num)))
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
        const QString name = driverTable[i].isEmpty() ? parser.tables().at(i).baseName() : driverTable[i];
        if (!findKey(main, i, name, checker)) {
            m_reason = QStringLiteral("no key for ") + name;
            return false;
        }
    }
    m_orderedByKey = keyOrdered();
    QStringList exprs;
    for (int k = 0; k < m_keyCols.size(); ++k)
        exprs << m_tables[m_keyCols[k].table].ref + '.' + SqlText::identifier(m_keyCols[k].column) +
                     QStringLiteral(" AS qrs_k") + QString::number(k + 1);
    // The SQLite driver reads a real with 16 digits at most: another writer's
    // change in the last digit would go unseen. Its stored value, as text
    // with every digit, goes along hidden and counts as part of the row.
    if (sqlite())
        for (int c = 0; c < numCols; ++c) {
            const SQLSMALLINT ctype = resultCols[size_t(c)].CType;
            if (m_colTable[c] < 0 || (ctype != SQL_C_DOUBLE && ctype != SQL_C_FLOAT)) continue;
            m_exactCols << c;
            exprs << QStringLiteral("printf('%!.17g', ") + m_tables[m_colTable[c]].ref + '.' +
                         SqlText::identifier(m_colName[c]) + QStringLiteral(") AS qrs_x") +
                         QString::number(m_exactCols.size());
        }
    m_streamSql = parser.withExtraColumns(exprs);
    m_streamHasComment = m_streamSql.contains(QLatin1String("--")) || m_streamSql.contains(QLatin1String("/*"));
    m_refetchBase = parser.withExtraColumns(exprs, false);

    // The keyed statement must be one the database takes; describe its keys.
    StmtHandle st;
    SQLHDBC dbc = main.Handle();
    checker.check(st.alloc(dbc), dbc, SQL_NULL_HSTMT);
    const QByteArray sql = m_streamSql.toUtf8();
    bool ok = SQL_SUCCEEDED(SQLPrepare(st, text(sql), SQLINTEGER(sql.size())));
    SQLSMALLINT n = 0;
    ok = ok && SQL_SUCCEEDED(SQLNumResultCols(st, &n)) && n == keyedColumns();
    for (int k = 0; ok && k < m_keyCols.size(); ++k) {
        char name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ok = SQL_SUCCEEDED(SQLDescribeCol(st, SQLUSMALLINT(numCols + k + 1), reinterpret_cast<SQLCHAR*>(name),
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

bool TKeysetQuery::findKey(THdbc& main, int table, const QString& catalogName, TKeysetChecker& checker)
{
    if (const THdbc::RowKey* known = main.CachedRowKey(catalogName)) {
        useKey(table, known->columns, known->wholeRow);
        return true;
    }
    StmtHandle st;
    SQLHDBC dbc = main.Handle();
    checker.check(st.alloc(dbc), dbc, SQL_NULL_HSTMT);
    QStringList cols;
    bool wholeRow = false;
    // The driver's own spelling first, then the folded forms.
    QStringList names{catalogName, catalogName.toLower(), catalogName.toUpper()};
    names.removeDuplicates();
    for (const QString& name : names) {
        const QByteArray n = name.toUtf8();
        QList<QPair<long, QString>> pk;
        if (SQL_SUCCEEDED(SQLPrimaryKeys(st, nullptr, 0, nullptr, 0, text(n), SQL_NTS))) {
            while (SQL_SUCCEEDED(SQLFetch(st))) pk.append({catalogInt(st, 5), catalogText(st, 4)});
        }
        SQLFreeStmt(st, SQL_CLOSE);
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk) cols << p.second;
        if (!cols.isEmpty()) break;
        // The driver's row identifier, when it lasts beyond the current row.
        if (SQL_SUCCEEDED(SQLSpecialColumns(st, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, text(n), SQL_NTS,
                                            SQL_SCOPE_CURROW, SQL_NULLABLE))) {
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
    main.CacheRowKey(catalogName, {cols, wholeRow});
    useKey(table, cols, wholeRow);
    return true;
}

void TKeysetQuery::useKey(int table, const QStringList& cols, bool wholeRow)
{
    Table& t = m_tables[table];
    t.wholeRow = wholeRow;
    for (const QString& c : cols) {
        t.keyCols << int(m_keyCols.size());
        KeyCol k;
        k.table = table;
        k.column = c;
        m_keyCols << k;
    }
}

bool TKeysetQuery::keyOrdered() const
{
    const TSelectParser& parser = *m_parser;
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

QList<int> TKeysetQuery::allKeyCols() const
{
    QList<int> all;
    for (int k = 0; k < m_keyCols.size(); ++k) all << k;
    return all;
}

QString TKeysetQuery::keyCondition(const QString& prefix, const QList<int>& cols, const QList<TKeyset::Part>& key,
                                   bool byName) const
{
    QStringList parts;
    for (int k : cols) {
        const QString col = byName ? prefix + SqlText::identifier(m_keyCols[k].column)
                                   : prefix + QStringLiteral("qrs_k") + QString::number(k + 1);
        parts << (key.at(k).null ? col + QStringLiteral(" IS NULL") : col + QStringLiteral(" = ?"));
    }
    return '(' + parts.join(QStringLiteral(" AND ")) + ')';
}

QString TKeysetQuery::byKeysSql(const QList<QList<TKeyset::Part>>& keys) const
{
    const QList<int> all = allKeyCols();
    QStringList conds;
    for (const QList<TKeyset::Part>& key : keys) conds << keyCondition(QStringLiteral("qrs_q."), all, key, false);
    return QStringLiteral("SELECT * FROM (") + m_refetchBase + QStringLiteral(") qrs_q WHERE ") +
           conds.join(QStringLiteral(" OR "));
}

QString TKeysetQuery::lockSql(int table, const QList<TKeyset::Part>& key, bool forUpdate) const
{
    const Table& t = m_tables[table];
    QString sql = QStringLiteral("SELECT 1 FROM ") + t.target + QStringLiteral(" WHERE ") +
                  keyCondition({}, t.keyCols, key, true);
    if (forUpdate) sql += QStringLiteral(" FOR UPDATE");
    return sql;
}
