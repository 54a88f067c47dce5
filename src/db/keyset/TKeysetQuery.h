#pragma once
// What a select statement is to the keyed statement, decided once per
// prepare: the tables of its FROM clause with the columns that identify their
// rows (primary key, else the driver's row identifier, else every comparable
// column), the table and column each result column comes from, whether it
// reads one table in its key's order, and the statement with the hidden key
// (and exact value) columns added. A statement that cannot be keyed says why.
#include "TKeyset.h"
#include "TSelectParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <sql.h>

struct ColumnBinding;
class THdbc;
class TKeysetChecker;

class TKeysetQuery {
public:
    struct KeyCol {
        int table = 0;    // index in the FROM tables
        QString column;   // as the catalogue names it
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 0;
        int bufSize = 0;  // bytes of its text buffer
    };
    struct Table {
        QString ref;         // alias or name used in the statement
        QString name;        // the table's name
        QString target;      // as UPDATE and DELETE name it (PostgreSQL: ONLY name)
        QList<int> keyCols;  // indexes into keyCols()
        bool wholeRow = false;  // no key: every column identifies the row
    };

    // First step, from the text alone, for a connection whose driver is
    // driver (lower case): false when the statement cannot be keyed.
    bool parse(const QString& sql, const QString& driver);
    // Second step, on the statement prepared and described into resultCols
    // (numCols result columns, described by the handle prepared): where each
    // result column comes from, every table's key, and the keyed statement,
    // which the database must take. False when it cannot be keyed.
    bool describe(THdbc& main, SQLHSTMT prepared, const std::vector<ColumnBinding>& resultCols, int numCols,
                  TKeysetChecker& checker);

    // Why the statement runs on the driver's own cursor; empty when keyed.
    QString reason() const { return m_reason; }
    // Why no row of the statement is written; empty: written by key.
    QString writeRefusal() const { return m_writeRefusal; }
    bool sqlite() const { return m_driver.contains(QLatin1String("sqlite")); }
    bool postgres() const { return m_driver.contains(QLatin1String("psqlodbc")); }

    int numCols() const { return m_numCols; }
    // Columns of the keyed statement: the result's, the keys, the exact values.
    int keyedColumns() const { return m_numCols + int(m_keyCols.size() + m_exactCols.size()); }
    const QList<Table>& tables() const { return m_tables; }
    const QList<KeyCol>& keyCols() const { return m_keyCols; }
    QList<int> allKeyCols() const;
    // FROM table index of result column c (from 0); -1 none.
    int colTable(int c) const { return m_colTable.value(c, -1); }
    QString colName(int c) const { return m_colName.value(c); }
    const QList<int>& exactCols() const { return m_exactCols; }
    // One table in the order of its key, all one way.
    bool orderedByKey() const { return m_orderedByKey; }

    QString streamSql() const { return m_streamSql; }
    // A comment could swallow a limit put after the statement.
    bool streamHasComment() const { return m_streamHasComment; }
    // The rows of the keyed statement whose keys are keys (each a full key).
    QString byKeysSql(const QList<QList<TKeyset::Part>>& keys) const;
    // "SELECT 1" of the rows of table the key matches, locked where asked.
    QString lockSql(int table, const QList<TKeyset::Part>& key, bool forUpdate) const;
    // "(col = ? AND col IS NULL ...)" for key's parts cols: the hidden key
    // columns of the keyed statement under prefix, or by their names (byName).
    QString keyCondition(const QString& prefix, const QList<int>& cols, const QList<TKeyset::Part>& key,
                         bool byName) const;

private:
    bool findKey(THdbc& main, int table, const QString& catalogName, TKeysetChecker& checker);
    void useKey(int table, const QStringList& cols, bool wholeRow);
    bool keyOrdered() const;

    std::optional<TSelectParser> m_parser;
    QString m_sql;
    QString m_driver;
    QString m_reason;
    QString m_writeRefusal;
    int m_numCols = 0;
    QList<Table> m_tables;
    QList<KeyCol> m_keyCols;
    QList<int> m_colTable;
    QList<QString> m_colName;
    QList<int> m_exactCols;  // result columns also read as exact text, after the keys
    QString m_streamSql;
    QString m_refetchBase;   // the keyed statement without ORDER BY
    bool m_streamHasComment = false;
    bool m_orderedByKey = false;
};
