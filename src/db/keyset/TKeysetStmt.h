#pragma once
// The scrollable statement behind a bound grid. It gives keyset-cursor
// behaviour on every driver, including statements that join tables, without
// loading the result:
//  - the statement runs forward-only on a second, streaming connection to the
//    same data source (SQLite StepAPI, PostgreSQL declare/fetch), so the first
//    rows come at once and memory does not grow with the table; the first
//    rows of a statement with parameters, or of one in its table's key order,
//    are read on the main connection with a limit, and for one in key order
//    the streaming connection is made only when rows past them are wanted;
//  - hidden key columns are added to the select list for every table of the
//    FROM clause (primary key, else the driver's row identifier, else every
//    column of the table), and only the keys of the rows read are kept;
//  - a block seen before is read again by its keys (the statement as a
//    derived table filtered on the key columns), with SQL_ROW_UPDATED for a
//    row whose values changed since it was last read and SQL_ROW_DELETED for
//    a row that is gone;
//  - UpdateRow and DeleteRow change exactly the base row a grid row came
//    from: each written column goes to its own table, identified by its key,
//    and only while that table's shown values are still those fetched
//    (otherwise the row status is SQL_ROW_ERROR). A delete removes the row of
//    the first table of the FROM clause. Long text and binary columns (one
//    row at a time) are read whole, compared whole and written whole.
// Statements it cannot key (DISTINCT, GROUP BY, computed columns, set operations,
// LIMIT, derived tables, tables without any usable columns) run on the
// driver's own cursor, as THstmt does.
#include "THstmt.h"
#include "TKeyset.h"
#include "TKeysetChecker.h"
#include "TKeysetParams.h"
#include "TKeysetQuery.h"
#include "TKeysetReader.h"
#include "TKeysetRowWriter.h"

#include <QList>

#include <vector>

class TKeysetBuffer;

// The statement composes what it is (TKeysetQuery), how its keys and rows are
// read (TKeysetReader) and how a row is written back (TKeysetRowWriter).
class TKeysetStmt : public THstmt, private TKeysetChecker {
    Q_OBJECT
public:
    enum class Mode { Unprepared, Keyset, DriverCursor };

    explicit TKeysetStmt(QObject* owner = nullptr);
    ~TKeysetStmt() override;

    Mode mode() const { return m_mode; }
    QString driverCursorReason() const { return m_query.reason(); }
    qint64 KeysRead() const { return m_keys.size(); }
    bool EndReached() const { return m_reader.ended(); }
    qint64 KeysetBytes() const { return m_keys.bytes(); }
    // Where the current rowset starts (from 1); 0 before the first fetch.
    qint64 RowsetStart() const { return m_start; }

    // Binds as THstmt does and records how, so the statement's companions can
    // bind the same buffers.
    bool BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType,
                   SQLULEN Precision, SQLSMALLINT Scale) override;

    void Close() override;
    bool Prepare() override;
    bool Execute() override;
    bool Fetch(SQLUSMALLINT FetchType, SQLLEN Row) override;
    bool UpdateRow(SQLUSMALLINT Row) override;
    bool DeleteRow(SQLUSMALLINT Row) override;
    bool RefreshRow(SQLUSMALLINT Row) override;
    bool Release() override;

private:
    void check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st) override;
    void forget(SQLHDBC dbc) override;
    void closeCompanions();
    // The connection's driver, lower case.
    QString driverName();
    // Re-reads rowset rows rows by their keys.
    void refetch(const QList<int>& rows);
    // Copies row srow of s into rowset row row.
    void copyRow(const TKeysetBuffer& s, int srow, int row);
    quint64 rowVersion(int row) const;
    bool writeRow(int row, bool remove);
    // Refuses writing rowset row Row (0 every row) with the query's write refusal.
    bool refuseWrites(SQLUSMALLINT Row);
    SQLUSMALLINT* statuses();

    Mode m_mode = Mode::Unprepared;
    SQLHDBC m_driverOf = SQL_NULL_HDBC;  // the main handle m_driverName was read from
    QString m_driverSource;
    QString m_driverName;
    TKeysetQuery m_query;
    TKeysetParams m_params;
    TKeyset m_keys;
    TKeysetReader m_reader{m_query, m_params, m_keys, *this};
    TKeysetRowWriter m_writer{m_query, m_params, *this};
    qint64 m_start = 0;  // first row of the current rowset, 0 none
    enum class At { Before, On, After } m_at = At::Before;
    std::vector<bool> m_fresh;  // rowset rows filled by the stream in this fetch
    std::vector<QByteArray> m_exact;  // per rowset row: its exact values as read
    // The rowset's values as fetched, before any edit: what "unchanged" means.
    std::vector<ColumnBinding> m_shadow;
};
