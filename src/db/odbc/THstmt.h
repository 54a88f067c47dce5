#pragma once
// A statement on a connection. Allocated on first use (which connects the
// connection when needed); Prepare/BindParam/Execute run it, the first fetch or
// column access binds the result columns to buffers of RowSetSize rows, and
// ColString/ValueToText/TextToValue give the text form of the values. Positioned
// update, delete and refresh work through the cursor on single-table results.
//
// Subclasses (a grid's keyset statement, say) can take over Fetch, BindCols,
// UpdateRow, DeleteRow and RefreshRow.
#include "ColumnBinding.h"
#include "ParamBinding.h"
#include "THbase.h"
#include "THdbc.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <list>
#include <vector>

class TRowPopulator;

class THstmt : public THbase {
    Q_OBJECT
public:
    // Hdbc defaults to the first THdbc among the owner's components.
    explicit THstmt(QObject* owner = nullptr);
    ~THstmt() override;

    // ---- published properties
    THdbc* Hdbc() const { return m_hdbc; }
    // A different connection for an allocated statement releases it first.
    void SetHdbc(THdbc* hdbc);
    QString SQL() const { return m_sql; }
    void SetSQL(const QString& sql) { m_sql = sql; }  // only stored; the next Prepare uses it
    bool ExtendedFetch() const { return m_extendedFetch; }
    void SetExtendedFetch(bool on) { m_extendedFetch = on; }
    SQLUINTEGER ConcurrencyType() const { return m_concurrency; }
    void SetConcurrencyType(SQLUINTEGER v);  // applied at once when allocated
    SQLUINTEGER CursorType() const { return m_cursorType; }
    void SetCursorType(SQLUINTEGER v);       // applied at once when allocated

    // Rows per fetch; every bound buffer holds this many elements. Applied as
    // SQL_ROWSET_SIZE at once when allocated (and at each allocation when above 1);
    // bound columns are bound again at the next access.
    SQLUSMALLINT RowSetSize() const { return m_rowSetSize; }
    void SetRowSetSize(SQLUSMALLINT n);

    // The name in "Property Hdbc of ... not set."; the component's name by default.
    QString OwnerName() const { return m_ownerName.isNull() ? objectName() : m_ownerName; }
    void SetOwnerName(const QString& n) { m_ownerName = n; }

    // Before a positioned update, columns the driver reports as not updatable
    // are left out (their first-row indicator becomes SQL_IGNORE).
    bool CheckUpdatable = false;

    // ---- state
    SQLSMALLINT NumCols() const { return m_numCols; }
    SQLULEN RowsFetched() const { return m_rowsFetched; }
    bool HasLongData() const { return m_hasLongData; }
    bool ColsBound() const { return m_colsBound; }
    const std::vector<ColumnBinding>& Columns() const { return m_columns; }
    const std::list<ParamBinding>& Params() const { return m_params; }

    // ---- handle
    void Alloc();
    SQLHSTMT Handle();  // allocates first when not Active
    bool Release() override;
    TODBCError* Error() const override;
    void RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const override;

    // ---- running
    virtual void Close();
    virtual bool Prepare();
    // SetSQL, Prepare and Execute in one.
    bool ExecSQL(const QString& sql);
    virtual bool BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType,
                           SQLULEN Precision, SQLSMALLINT Scale);
    bool BindParamTyped(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType)
    {
        return BindParam(ParamNo, CType, Data, SqlType, 0, 0);
    }
    bool BindParamDescribed(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data);
    // Byte length of a parameter: of the data sent at execution for a long one,
    // otherwise its length/indicator (so a text bound as SQL_NTS gets an explicit length).
    void SetParamSize(SQLUSMALLINT ParamNo, SQLLEN Len);
    ParamBinding* ParamRecord(SQLUSMALLINT ParamNo);
    virtual bool Execute();

    // ---- fetching; false at the end of the data
    virtual bool Fetch(SQLUSMALLINT FetchType, SQLLEN Row);
    bool FetchFirst() { return Fetch(SQL_FETCH_FIRST, 0); }
    bool FetchNext() { return Fetch(SQL_FETCH_NEXT, 0); }
    bool FetchLast() { return Fetch(SQL_FETCH_LAST, 0); }
    bool FetchPrior() { return Fetch(SQL_FETCH_PRIOR, 0); }
    bool FetchAbsolute(SQLLEN Row) { return Fetch(SQL_FETCH_ABSOLUTE, Row); }

    // ---- columns (n from 1); NumCols + 1 is the row status record
    ColumnBinding* ColRecord(int n);
    // Text of column n in the first row: "" without such a column, "NULL" for NULL.
    QString ColString(int n) { return ColText(n, 1); }
    // The same for rowset row Row (from 1).
    QString ColText(int n, int Row);
    bool ColIsNull(int n, int Row = 1);
    // Writes text into rowset row Row of column n for a positioned update: "NULL"
    // in any letter case makes it SQL NULL, otherwise TextToValue with the matching
    // length/indicator. A text that does not convert is refused: the function
    // returns false and the column is left out of the update (SQL_IGNORE).
    bool PutColText(int n, int Row, const QString& text);
    // Why rowset row Row was refused since the last fetch: a value longer than
    // its column or not of its type (PutColText), a row the statement would not
    // write (UpdateRow, DeleteRow). Empty when nothing was refused.
    QString RowRefusal(int Row) const;
    // Puts bytes into rowset row Row of column n for a write, whole: long
    // data as it is, text as UTF-8, binary as given; isNull makes it SQL NULL.
    // A value longer than the column is refused as PutColText refuses it.
    bool PutColBytes(int n, int Row, const QByteArray& bytes, bool isNull = false);
    // The column's name as the driver describes it.
    QString ColName(int n);
    // The bytes of column n in rowset row Row: a long column's whole value,
    // a binary one's bytes, a text's UTF-8; empty for NULL.
    QByteArray ColBytes(int n, int Row = 1);
    // Row status of rowset row Row from the last extended fetch (SQL_ROW_SUCCESS ...).
    SQLUSMALLINT RowStatus(int Row);

    // Reads long column c of h's current row whole into col (its LongData and
    // first indicator); check sees every return code and raises on failure
    // (SQL_NO_DATA, an empty value, is none).
    static void ReadLongColumn(SQLHSTMT h, SQLUSMALLINT c, ColumnBinding& col,
                               const std::function<void(SQLRETURN)>& check);
    static QString ValueToText(SQLSMALLINT CType, const void* value);
    static bool TextToValue(const QString& text, SQLSMALLINT CType, void* value);

    // ---- positioned operations on rowset row Row (0: every row of the rowset)
    virtual bool UpdateRow(SQLUSMALLINT Row);
    virtual bool DeleteRow(SQLUSMALLINT Row);
    // Re-reads the rows: executes the statement again and fetches the rowset at
    // the same position (the nearest end when it has gone), so every driver shows
    // what is stored now. Without a known position (no extended fetch yet), SQLSetPos refresh.
    virtual bool RefreshRow(SQLUSMALLINT Row);
    // Executes again and fetches the rowset at the same position; beyond the end,
    // the last one. After a delete (rowDeleted) it is the row that followed the
    // deleted one, else the one before it. False when the result is empty or no
    // position is known.
    bool Resync(bool rowDeleted = false);

    // ---- value-mapped controls (PopulateMode)
    // The controls' parent: any object, so the statement itself needs no widgets.
    QObject* Container() const { return m_container; }
    bool PopulateMode() const { return m_populateMode; }
    bool Recursive() const { return m_recursive; }
    bool Populate(QObject* container, bool recursive = true);
    void Depopulate() { m_populateMode = false; }
    TRowPopulator* Populator = nullptr;  // this statement's own; else the default one
    static void SetDefaultPopulator(TRowPopulator* p);  // not owned
    static TRowPopulator* DefaultPopulator();

protected:
    virtual void BindCols();
    // Bytes a text column's bound element needs (with the zero), from its
    // declared size; chars receives the declared size in characters (0 unknown).
    SQLLEN textBytes(SQLUSMALLINT c, SQLULEN& chars);
    void SetRowRefusal(int Row, const QString& why);
    // text has more characters than text column n declares: refused (the
    // column left out with its reason).
    bool TooManyChars(int n, int Row, const QString& text);
    void ClearRowRefusals() { m_refusals.clear(); }
    void DropColumns();
    void ReadLongData();
    void NoteFetchPosition(SQLUSMALLINT FetchType, SQLLEN Row, bool found);
    void NoteResultShape();
    TRowPopulator* ActivePopulator() const;

    QPointer<THdbc> m_hdbc;
    QString m_sql;
    QString m_ownerName;
    bool m_extendedFetch = false;
    SQLUINTEGER m_concurrency = SQL_CONCUR_READ_ONLY;
    SQLUINTEGER m_cursorType = SQL_CURSOR_FORWARD_ONLY;
    SQLUSMALLINT m_rowSetSize = 1;

    SQLSMALLINT m_numCols = 0;
    SQLULEN m_rowsFetched = 0;
    bool m_hasLongData = false;
    bool m_colsBound = false;
    std::vector<ColumnBinding> m_columns;
    std::list<ParamBinding> m_params;  // most recent first; addresses stay put for the driver

    // Whether an execution may have left a cursor open (closed before the next one).
    bool m_cursorMayBeOpen = false;
    bool m_shapeKnown = false;     // m_hasResultCols holds for the prepared statement
    bool m_hasResultCols = false;

    // Where the current rowset starts: from the first row (> 0) or from the end (< 0,
    // -1 the last row), as SQL_FETCH_ABSOLUTE counts; used to fetch it again.
    enum class Pos { None, Before, At, After };
    Pos m_posState = Pos::None;
    SQLLEN m_pos = 0;

    std::vector<QString> m_refusals;  // by rowset row from 0

    QPointer<QObject> m_container;
    bool m_populateMode = false;
    bool m_recursive = true;
};
