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
#include "DbcHandle.h"
#include "StmtHandle.h"
#include "THstmt.h"
#include "TKeyset.h"

#include <QHash>
#include <QStringList>

#include <deque>
#include <memory>

class TSelectParser;

class TKeysetStmt : public THstmt {
    Q_OBJECT
public:
    enum class Mode { Unprepared, Keyset, DriverCursor };

    explicit TKeysetStmt(QObject* owner = nullptr);
    ~TKeysetStmt() override;

    Mode mode() const { return m_mode; }
    QString driverCursorReason() const { return m_reason; }
    qint64 KeysRead() const { return m_keys.size(); }
    bool EndReached() const { return m_streamEnded; }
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
    struct Param {
        SQLUSMALLINT no;
        SQLSMALLINT ctype, sqlType, scale;
        SQLULEN precision;
        void* data;
        SQLLEN bufLen;
        // The value at the last Execute: what every later re-read of that
        // result set binds, whatever the caller's buffer holds by then.
        QByteArray value;
        SQLLEN length = 0;
        bool copied = false;
    };
    struct KeyCol {
        int table;        // index in the FROM tables
        QString column;   // as the catalogue names it
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 0;
        int bufSize = 0;
    };
    struct TableInfo {
        QString ref;        // alias or name used in the statement
        QString name;       // the table's name
        QString target;     // as UPDATE and DELETE name it (PostgreSQL: ONLY name)
        QList<int> keyCols; // indexes into m_keyCols
        bool wholeRow = false;  // no key: every column identifies the row
    };
    struct Scratch;  // column buffers of a companion statement

    void closeCompanions();
    bool analyse();
    bool orderedByKey(const TSelectParser& parser) const;
    bool findKey(int table, const QString& catalogName);
    void useKey(int table, const QStringList& cols, bool wholeRow);
    void ensureReader();
    void openStream();
    // Connects the reader when needed and opens the stream; a failure leaves
    // the reader to be connected anew.
    void openReaderStream();
    // Whether s holds rows rows of this statement's columns and keys, so a
    // prepared companion can be run again on it.
    bool scratchFits(const Scratch* s, int rows) const;
    // Closes the stream's cursor, keeping the statement prepared.
    void closeStream();
    // Frees the stream's statement and buffers.
    void closeCompanionStream();
    // The result's first rows, up to a row more than a rowset, read in one
    // statement on the main connection; true when they are to be used. A
    // result that fits needs no stream; for a longer one in key order the
    // reader is connected and the stream goes on past these rows only when a
    // fetch wants rows beyond them; any other longer one (false) is streamed
    // from its start.
    bool probe();
    void dropProbe();
    void pauseStream();
    void resumeStream();
    void streamTo(qint64 last, qint64 from);
    void refetch(const QList<int>& rows);
    void copyRow(const Scratch& s, int srow, int row);
    // Long column c of st's current row, read whole into to.
    void readLong(SQLHSTMT st, SQLUSMALLINT c, ColumnBinding& to);
    quint64 rowVersion(int row) const { return rowVersion(m_columns, row, exactOf(row)); }
    quint64 rowVersion(const std::vector<ColumnBinding>& cols, int row, const QByteArray& exact) const;
    // The hidden exact values of s's row srow, and of rowset row row as read.
    QByteArray exactText(const Scratch& s, int srow) const;
    QByteArray exactOf(int row) const { return size_t(row) < m_exact.size() ? m_exact[size_t(row)] : QByteArray(); }
    // The connection's driver, lower case.
    QString driverName();
    void packKey(const Scratch& s, int srow, QByteArray& out) const;
    void keepParamValues();
    void bindUserParams(SQLHSTMT st);
    bool readStored(const QList<TKeyset::Part>& key, Scratch& s);
    QString refuseNullKey(int table, const QList<TKeyset::Part>& key) const;
    SQLLEN lockRow(SQLHSTMT st, int table, const QList<TKeyset::Part>& key);
    // Key values bound as parameters, kept where the driver reads them until
    // the statement runs (a deque: addresses stay put as it grows).
    struct KeyParams {
        std::deque<QByteArray> values;
        std::deque<SQLLEN> lengths;
    };
    // Binds the non-NULL parts of key's columns cols from parameter no on; the next number.
    int bindKey(SQLHSTMT st, int no, const QList<TKeyset::Part>& key, const QList<int>& cols, KeyParams& params);
    // The parameter number after the statement's own.
    int firstKeyParam() const;
    QList<int> allKeyCols() const;
    QString keyCondition(const QString& prefix, const QList<int>& cols,
                         const QList<TKeyset::Part>& key, const QList<int>& partIndex) const;
    bool writeRow(int row, bool remove);
    // Refuses writing rowset row Row (0 every row) with m_writeRefusal.
    bool refuseWrites(SQLUSMALLINT Row);
    SQLUSMALLINT* statuses();
    void check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st);
    // Allocates st on the main connection.
    void allocOnMain(StmtHandle& st);

    Mode m_mode = Mode::Unprepared;
    QString m_reason;
    QString m_writeRefusal;  // why no row of the statement is written; empty: written by key
    QList<Param> m_paramSpecs;

    // Shape of the statement.
    QList<TableInfo> m_tables;
    QList<KeyCol> m_keyCols;
    QList<int> m_colTable;     // per result column: FROM table index, -1 none
    QList<QString> m_colName;  // per result column: base column name
    QList<int> m_exactCols;    // result columns also read as exact text, after the keys
    QString m_streamSql;       // statement with the key columns
    QString m_refetchBase;     // the same without ORDER BY
    bool m_streamHasComment = false;  // a comment could swallow a limit put after it
    QString m_probeSql;               // the statement with the keys, limited to a row more than a rowset
    int m_probeSqlRows = 0;           // ... of that many rows

    // Reading.
    SQLHDBC m_driverOf = SQL_NULL_HDBC;  // the main handle m_driverName was read from
    QString m_driverSource;
    QString m_driverName;
    DbcHandle m_reader;
    QString m_readerConn;
    bool m_drainFirst = false;  // SQLite without WAL: read on to the end, then let go
    bool m_rowLocks = false;    // the database takes SELECT ... FOR UPDATE
    StmtHandle m_stream;
    bool m_streamOpen = false;  // m_stream has a cursor open
    QString m_streamPrepared;   // the text m_stream holds prepared, empty none
    StmtHandle m_work;
    StmtHandle m_probe;  // on the main connection, kept prepared
    std::unique_ptr<Scratch> m_probeBuf;
    QString m_probePrepared;
    bool m_probeReady = false;    // m_probeBuf holds the result's first rows, not yet taken
    bool m_probeWhole = false;    // ... and they are the whole result
    bool m_orderedByKey = false;  // one table, in the order of its key
    bool m_probeRefused = false;  // the database took no probe of this statement
    std::unique_ptr<Scratch> m_streamBuf;
    bool m_streamEnded = false;
    TKeyset m_keys;
    qint64 m_start = 0;  // first row of the current rowset, 0 none
    enum class At { Before, On, After } m_at = At::Before;
    std::vector<bool> m_fresh;  // rowset rows filled by the stream in this fetch
    std::vector<QByteArray> m_exact;  // per rowset row: its exact values as read
    // The rowset's values as fetched, before any edit: what "unchanged" means.
    std::vector<ColumnBinding> m_shadow;
};
