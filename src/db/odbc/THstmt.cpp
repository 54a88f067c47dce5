/*
 * Wraps one ODBC statement handle. It allocates on its connection, connecting first, and prepares
 * and executes SQL with bound or data-at-execution parameters. BindCols builds one ColumnBinding
 * per result column, plus a final row-status record, with buffers sized for the rowset. Fetch
 * fills them, reads long columns with SQLGetData and tracks the rowset position, so RefreshRow and
 * Resync can execute again and return to it. Rows are edited through PutColText and PutColBytes,
 * which set indicators or record a per-row refusal, and UpdateRow writes them back with SQLSetPos;
 * a TRowPopulator, when set, shows fetched rows and supplies the values to write.
 */
#include "THstmt.h"

#include "ODBCOther.h"
#include "THdbc.h"
#include "THenv.h"
#include "TRowPopulator.h"
#include "TValueText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Process-wide fallback that ActivePopulator uses when a statement has no Populator of its own;
// set through SetDefaultPopulator.
TRowPopulator* g_defaultPopulator = nullptr;

// Bytes per SQLPutData call in Execute and per SQLGetData continuation in ReadLongColumn.
constexpr SQLLEN kChunk = 65536;        // data at execution and long data move in these
// Starting size of a long column's LongData buffer; ReadLongColumn grows it from there.
constexpr SQLLEN kFirstLongBlock = 1024;
// Text columns get a bound buffer for their declared size (4 bytes a character
// in UTF-8); a column declared larger than this is read as long data in pieces.
constexpr SQLLEN kMaxBoundText = 16384;

// ODBC takes non-const SQLCHAR pointers for input text; the QByteArray must outlive the call that
// uses the pointer.
SQLCHAR* sqlText(const QByteArray& b)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData()));
}

// Buffer type, element size and buffer length for a column's SQL type; long
// data gets no element.
struct CTypeChoice {
    SQLSMALLINT ctype;
    // Bytes per row in the bound buffer; 0 for long data.
    int size;
    // Passed to SQLBindCol; 0 for fixed-size C types, whose length the driver takes from the type
    // itself.
    SQLLEN bufLen;
    bool isLong;
};

// Character types, wide character types and SQL_BIGINT come back as UTF-8 text. For these and for
// binary, the 255 here is only a default that BindCols replaces: textBytes sizes text other than
// SQL_BIGINT, and binary in a one-row rowset is read as long data. SQL_LONGVARCHAR and
// SQL_WLONGVARCHAR are read as long text, and every type not listed, SQL_LONGVARBINARY among them,
// as long binary.
CTypeChoice chooseCType(SQLSMALLINT sqlType, bool isUnsigned)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_BIGINT:
    // Drivers that describe character data as wide still deliver it through the
    // ANSI calls as UTF-8.
    case SQL_WCHAR:
    case SQL_WVARCHAR: return {SQL_C_CHAR, 255, 255, false};
    case SQL_BINARY:
    case SQL_VARBINARY: return {SQL_C_BINARY, 255, 255, false};
    case SQL_BIT: return {SQL_C_BIT, 1, 0, false};
    case SQL_TINYINT: return {SQLSMALLINT(isUnsigned ? SQL_C_UTINYINT : SQL_C_STINYINT), 1, 0, false};
    case SQL_SMALLINT: return {SQLSMALLINT(isUnsigned ? SQL_C_USHORT : SQL_C_SSHORT), 2, 0, false};
    case SQL_INTEGER: return {SQLSMALLINT(isUnsigned ? SQL_C_ULONG : SQL_C_SLONG), 4, 0, false};
    case SQL_REAL: return {SQL_C_FLOAT, 4, 0, false};
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return {SQL_C_DOUBLE, 8, 0, false};
    // The dates and times of the 3.x type codes too, should a driver report them.
    case SQL_DATE:
    case SQL_TYPE_DATE: return {SQL_C_DATE, int(sizeof(DATE_STRUCT)), 0, false};
    case SQL_TIME:
    case SQL_TYPE_TIME: return {SQL_C_TIME, int(sizeof(TIME_STRUCT)), 0, false};
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return {SQL_C_TIMESTAMP, int(sizeof(TIMESTAMP_STRUCT)), 0, false};
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return {SQL_C_CHAR, 0, 0, true};
    default: return {SQL_C_BINARY, 0, 0, true};
    }
}

// Only these types ask the driver for SQL_COLUMN_UNSIGNED; SQL_BIGINT is read as text and needs no
// sign.
bool isIntegerType(SQLSMALLINT t) { return t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER; }
}  // namespace

// Hdbc is taken from the owner's components once, at construction.
THstmt::THstmt(QObject* owner) : THbase(owner), m_hdbc(FirstSibling<THdbc>()) {}

THstmt::~THstmt()
{
    try {
        Release();
    } catch (...) {
    }
}

void THstmt::SetHdbc(THdbc* hdbc)
{
    if (hdbc == m_hdbc) return;
    // A handle allocated on the old connection is released before the pointer changes.
    if (m_active) Release();
    m_hdbc = hdbc;
}

void THstmt::SetConcurrencyType(SQLUINTEGER v)
{
    m_concurrency = v;
    // Stored for the next Alloc; an allocated handle gets the new value at once.
    if (m_active) Checked(SQLSetStmtOption(m_handle, SQL_CONCURRENCY, v));
}

void THstmt::SetCursorType(SQLUINTEGER v)
{
    m_cursorType = v;
    if (m_active) Checked(SQLSetStmtOption(m_handle, SQL_CURSOR_TYPE, v));
}

void THstmt::SetRowSetSize(SQLUSMALLINT n)
{
    // A rowset of 0 rows is taken as 1; an unchanged size returns early, so the bound buffers
    // stay.
    if (n == 0) n = 1;
    if (n == m_rowSetSize) return;
    m_rowSetSize = n;
    if (m_active) {
        Checked(SQLSetStmtOption(m_handle, SQL_ROWSET_SIZE, n));
        // Buffers are sized for the rowset: bind again at the next access.
        if (m_colsBound) DropColumns();
    }
}

TODBCError* THstmt::Error() const
{
    return m_hdbc && m_hdbc->Henv() ? m_hdbc->Henv()->Error() : nullptr;
}

void THstmt::RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const
{
    henv = m_hdbc && m_hdbc->Henv() ? m_hdbc->Henv()->Handle() : SQL_NULL_HENV;
    hdbc = m_hdbc ? m_hdbc->RawHandle() : SQL_NULL_HDBC;
    hstmt = m_handle;
}

void THstmt::Alloc()
{
    if (!m_hdbc) throw ODBCOther(QStringLiteral("Property Hdbc of ") + OwnerName() + " not set.");
    // ODBC allocates statements only on a connected connection, so Alloc connects first.
    if (!m_hdbc->Connected()) m_hdbc->Connect();
    SQLHSTMT h = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocStmt(m_hdbc->Handle(), &h);
    m_active = SQL_SUCCEEDED(rc);
    // Listed only once allocated, so a failed allocation leaves nothing to release.
    if (m_active) {
        m_handle = h;
        m_hdbc->Children().Add(this);
    }
    Checked(rc);
    // A new handle has no cursor and no known result shape, so flags left from a previous handle
    // are cleared.
    m_posState = Pos::None;
    m_cursorMayBeOpen = m_shapeKnown = false;
    Checked(SQLSetStmtOption(m_handle, SQL_CONCURRENCY, m_concurrency));
    Checked(SQLSetStmtOption(m_handle, SQL_CURSOR_TYPE, m_cursorType));
    // The rowset size is set only above 1, which is the driver's default.
    if (m_rowSetSize > 1) Checked(SQLSetStmtOption(m_handle, SQL_ROWSET_SIZE, m_rowSetSize));
}

SQLHSTMT THstmt::Handle()
{
    if (!m_active) Alloc();
    return m_handle;
}

bool THstmt::Release()
{
    if (m_active) {
        // Unlisted first, so the connection no longer reaches this statement even when freeing
        // fails.
        if (m_hdbc) m_hdbc->Children().Remove(this);
        // SQL_DROP frees whatever Close could not (a broken connection, say):
        // Release always gives the handle back when the driver manager lets it.
        try {
            Close();
        } catch (const std::exception&) {
            m_params.clear();
            m_columns.clear();
            m_hasLongData = m_colsBound = false;
        }
        const SQLRETURN rc = SQLFreeStmt(m_handle, SQL_DROP);
        // A failed drop keeps the handle and m_active, so Release can be called again.
        m_active = !SQL_SUCCEEDED(rc);
        if (!m_active) m_handle = SQL_NULL_HSTMT;
        m_posState = Pos::None;
        Checked(rc);
    }
    return !m_active;
}

void THstmt::DropColumns()
{
    // SQL_UNBIND is sent only when something is bound and the handle exists; the records are
    // cleared either way.
    if (!m_columns.empty() && m_active) Checked(SQLFreeStmt(m_handle, SQL_UNBIND));
    m_columns.clear();
    m_hasLongData = m_colsBound = false;
}

void THstmt::Close()
{
    // Close on an unallocated statement allocates it, and so connects.
    if (!m_active) Alloc();
    // Parameters, column bindings and the open cursor are dropped in that order, and the matching
    // records are cleared with each.
    Checked(SQLFreeStmt(m_handle, SQL_RESET_PARAMS));
    m_params.clear();
    Checked(SQLFreeStmt(m_handle, SQL_UNBIND));
    m_columns.clear();
    m_hasLongData = m_colsBound = false;
    m_numCols = 0;
    m_rowsFetched = 0;
    m_posState = Pos::None;
    Checked(SQLFreeStmt(m_handle, SQL_CLOSE));
    m_cursorMayBeOpen = false;
    m_shapeKnown = false;
}

bool THstmt::Prepare()
{
    // Close drops any parameters bound earlier, so BindParam has to follow Prepare. The SQL text
    // is sent as UTF-8 with its byte length.
    Close();
    const QByteArray sql = m_sql.toUtf8();
    return SQL_SUCCEEDED(Checked(SQLPrepare(m_handle, sqlText(sql), SQLINTEGER(sql.size()))));
}

bool THstmt::ExecSQL(const QString& sql)
{
    SetSQL(sql);
    // Execute runs only when Prepare succeeded. No parameters can be bound in between, so the SQL
    // must need none.
    return Prepare() && Execute();
}

ParamBinding* THstmt::ParamRecord(SQLUSMALLINT ParamNo)
{
    // Linear search by parameter number; nullptr when that number has not been bound since the
    // last Close.
    for (ParamBinding& p : m_params)
        if (p.ParamNo == ParamNo) return &p;
    return nullptr;
}

bool THstmt::BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType,
                       SQLULEN Precision, SQLSMALLINT Scale)
{
    const SQLHSTMT h = Handle();
    ParamBinding* p = ParamRecord(ParamNo);
    // Binding the same number again updates its record in place instead of adding a second one.
    if (p) {
        p->CType = CType;
        p->Data = Data;
    } else {
        // The driver keeps &p->Length until the parameters are reset, so this record's address
        // must not change while it is bound.
        m_params.push_front(ParamBinding{ParamNo, CType, Data, 0});
        p = &m_params.front();
    }
    SQLULEN precision = Precision;
    SQLLEN bufLen = 0;
    switch (SqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        // Text is bound with a fixed precision and buffer and with SQL_NTS, whatever Precision
        // says, so Data must be zero-terminated unless SetParamSize gives a length.
        precision = 254;
        bufLen = 255;
        p->Length = SQL_NTS;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
        precision = 255;
        bufLen = 255;
        // Length stays 0 until SetParamSize gives the byte count.
        p->Length = 0;
        break;
    case SQL_LONGVARCHAR:
    case SQL_LONGVARBINARY:
        // The value is not read from Data at bind time; Execute sends it in pieces when the driver
        // asks for it.
        bufLen = 2147483647;
        p->Length = SQL_LEN_DATA_AT_EXEC(0);  // SetParamSize gives the real length
        break;
    case SQL_TIMESTAMP:
        // Timestamps go with precision 19 and scale 0, so no fraction of a second is sent.
        precision = 19;
        Scale = 0;
        p->Length = 0;
        break;
    // Fixed-size types take their length from the C type, so 0 is enough.
    default: p->Length = 0; break;
    }
    p->SqlType = SqlType;
    p->Precision = precision;
    p->Scale = Scale;
    p->BufferLength = bufLen;
    return SQL_SUCCEEDED(Checked(SQLBindParameter(h, ParamNo, SQL_PARAM_INPUT, CType, SqlType,
                                                  precision, Scale, Data, bufLen, &p->Length)));
}

bool THstmt::BindParamDescribed(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data)
{
    SQLSMALLINT sqlType = 0, scale = 0, nullable = 0;
    SQLULEN precision = 0;
    // Needs a prepared statement: the type, precision and scale come from the driver's description
    // of the marker.
    Checked(SQLDescribeParam(Handle(), ParamNo, &sqlType, &precision, &scale, &nullable));
    return BindParam(ParamNo, CType, Data, sqlType, precision, scale);
}

// With SQL_LEN_DATA_AT_EXEC_OFFSET at -100, SetParamSize(n, 5) turns a long parameter's -100 into
// -105, which Execute reads back as 5 bytes to send. A SQL_NTS text (-3) or a binary (0) simply
// gets 5.
void THstmt::SetParamSize(SQLUSMALLINT ParamNo, SQLLEN Len)
{
    ParamBinding* p = ParamRecord(ParamNo);
    // A parameter number that was never bound is ignored.
    if (!p) return;
    // Only a parameter sent at execution takes the SQL_LEN_DATA_AT_EXEC form; a
    // text bound as SQL_NTS (also below 0) gets its explicit length instead.
    if (p->Length <= SQL_LEN_DATA_AT_EXEC_OFFSET)
        p->Length = SQL_LEN_DATA_AT_EXEC(Len);
    else
        p->Length = Len;
}

bool THstmt::Execute()
{
    if (!m_active) Alloc();
    // Closing costs the drivers their prepared state (SQLite prepares the
    // statement again, PostgreSQL re-parses it), so it is done only when a
    // result set may be open: a statement without result columns never has one.
    if (m_cursorMayBeOpen) {
        Checked(SQLFreeStmt(m_handle, SQL_CLOSE));
        m_cursorMayBeOpen = false;
    }
    // The cursor sits before the first row; NoteFetchPosition starts from here.
    m_posState = Pos::Before;
    // Note rather than Checked, because SQL_NEED_DATA and SQL_NO_DATA are outcomes handled below.
    SQLRETURN rc = Note(SQLExecute(m_handle));
    // A searched UPDATE or DELETE that touches no row has run all the same.
    if (rc == SQL_NO_DATA) {
        NoteResultShape();
        return true;
    }
    if (rc != SQL_NEED_DATA) Checked(rc);
    // On each round, SQLParamData names the buffer of the next parameter the driver wants; once
    // every parameter has been sent, it returns the execution's own result instead.
    while (rc == SQL_NEED_DATA) {
        SQLPOINTER wanted = nullptr;
        rc = Note(SQLParamData(m_handle, &wanted));
        if (rc != SQL_NEED_DATA) {
            // SQL_NO_DATA here counts as success, like a searched statement that touches no row.
            if (rc == SQL_NO_DATA) rc = Note(SQL_SUCCESS);
            Checked(rc);
            break;
        }
        const ParamBinding* p = nullptr;
        // Parameters are matched by their Data pointer, so two parameters sent at execution need
        // different buffers.
        for (const ParamBinding& b : m_params)
            if (b.Data == wanted) {
                p = &b;
                break;
            }
        if (!p) {
            // The driver asks for a buffer nobody bound: end the execution cleanly.
            SQLCancel(m_handle);
            Checked(SQL_NEED_DATA);  // raises
            return false;
        }
        // Recovers the byte count from the data-at-exec length: -100 - (-105) gives 5, and a
        // length never set by SetParamSize (-100) gives 0.
        const SQLLEN total = std::max<SQLLEN>(0, SQL_LEN_DATA_AT_EXEC_OFFSET - p->Length);
        const char* data = static_cast<const char*>(p->Data);
        if (total == 0) {
            // An empty value still needs one call, or the driver would take NULL.
            rc = Note(SQLPutData(m_handle, const_cast<char*>(data), 0));
        } else {
            // Example: 150000 bytes go as 65536, 65536 and 18928. A failing call ends the loop,
            // and Checked below reports it.
            SQLLEN sent = 0;
            rc = SQL_SUCCESS;
            while (sent < total && SQL_SUCCEEDED(rc)) {
                const SQLLEN chunk = std::min(kChunk, total - sent);
                rc = Note(SQLPutData(m_handle, const_cast<char*>(data + sent), chunk));
                sent += chunk;
            }
        }
        Checked(rc);
        // Goes back to SQLParamData, which asks for the next parameter or finishes the execution.
        rc = SQL_NEED_DATA;
    }
    // Decides whether the next Execute must close a cursor.
    NoteResultShape();
    return SQL_SUCCEEDED(rc);
}

void THstmt::NoteResultShape()
{
    // The columns of a prepared statement stay the same from one execution to the next.
    if (!m_shapeKnown) {
        SQLSMALLINT n = 0;
        // A failed count is taken as having columns, so the next Execute still closes the cursor.
        m_hasResultCols = !SQL_SUCCEEDED(SQLNumResultCols(m_handle, &n)) || n > 0;
        m_shapeKnown = true;
    }
    m_cursorMayBeOpen = m_hasResultCols;
}

void THstmt::BindCols()
{
    if (!m_active) Alloc();
    // Bindings from an earlier result are unbound and cleared before the new ones are built.
    if (!m_columns.empty()) DropColumns();
    SQLSMALLINT n = 0;
    Checked(SQLNumResultCols(m_handle, &n));
    m_numCols = n;
    m_cursorMayBeOpen = true;  // whoever opened it (a catalogue call, say), it is closed before the next execution
    m_columns.clear();
    m_columns.reserve(size_t(n) + 1);  // no reallocation: the driver holds the buffer addresses
    m_hasLongData = false;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c) {
        SQLLEN type = 0, isUnsigned = 0;
        Checked(SQLColAttributes(m_handle, c, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &type));
        const SQLSMALLINT sqlType = SQLSMALLINT(type);
        if (isIntegerType(sqlType))
            Checked(SQLColAttributes(m_handle, c, SQL_COLUMN_UNSIGNED, nullptr, 0, nullptr, &isUnsigned));
        const CTypeChoice ch = chooseCType(sqlType, isUnsigned != SQL_FALSE);
        m_columns.emplace_back();
        ColumnBinding& col = m_columns.back();
        col.CType = ch.ctype;
        col.SqlType = sqlType;
        col.ColumnSize = 0;
        // One indicator per rowset row; long columns only ever use the first.
        col.Indicators.assign(m_rowSetSize, 0);
        int size = ch.size;
        SQLLEN bufLen = ch.bufLen;
        bool isLong = ch.isLong;
        // Text gets a buffer for its declared size, never smaller than TValueText::CharBufferSize;
        // ColumnSize keeps the declared characters for TooManyChars.
        if (!isLong && col.CType == SQL_C_CHAR && sqlType != SQL_BIGINT) {
            const SQLLEN need = textBytes(c, col.ColumnSize);
            // Example: a VARCHAR(50) needs 201 bytes and is bound; a VARCHAR(20000) needs more
            // than 16384 bytes and is read as long data.
            isLong = need > kMaxBoundText;
            size = int(std::max<SQLLEN>(need, TValueText::CharBufferSize));
            bufLen = size;
        } else if (col.CType == SQL_C_BINARY && m_rowSetSize == 1) {
            // Binary of one row is read whole: drivers declare sizes (255 for a
            // SQLite BLOB) that the stored bytes exceed.
            isLong = true;
        }
        if (isLong) {
            // Long data has one buffer per column, holding a single row, so it cannot fill a
            // rowset of several rows.
            if (m_rowSetSize > 1) {
                DropColumns();
                throw ODBCOther(QStringLiteral("Cannot select blob fields into the ListBox and Grid components."));
            }
            col.Long = true;
            m_hasLongData = true;
            // Long columns stay unbound; ReadLongData fetches them after each Fetch.
            continue;
        }
        col.ElementSize = size;
        col.BufferLength = bufLen;
        // With column-wise binding, the driver places row i at i times the element size and writes
        // each row's length or SQL_NULL_DATA into Indicators.
        col.Buffer.assign(size_t(size) * m_rowSetSize, 0);
        col.Bound = true;
        Checked(SQLBindCol(m_handle, c, col.CType, col.Buffer.data(), col.BufferLength,
                           col.Indicators.data()));
    }
    // The row status record: filled by SQLExtendedFetch, never bound.
    m_columns.emplace_back();
    ColumnBinding& status = m_columns.back();
    status.CType = SQL_C_USHORT;
    status.ElementSize = sizeof(SQLUSMALLINT);
    status.Buffer.assign(sizeof(SQLUSMALLINT) * m_rowSetSize, 0);
    status.Indicators.assign(m_rowSetSize, 0);
    // From here on, Fetch, ColRecord and the Put methods use the bindings without binding again.
    m_colsBound = true;
}

// Returns the bytes to bind for text column c and stores its declared characters in chars (0 when
// unknown). Examples: 50 characters with no octet length give 50 * 4 + 1 = 201; 50 characters and
// 300 octets give 301; 20000 characters give at least 16386, which BindCols reads as long; when
// neither is known, the result is TValueText::CharBufferSize.
SQLLEN THstmt::textBytes(SQLUSMALLINT c, SQLULEN& chars)
{
    // Characters declared, and the bytes the driver says a value can take;
    // either may be unknown (0 or negative).
    SQLLEN length = 0, octets = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(m_handle, c, SQL_DESC_LENGTH, nullptr, 0, nullptr, &length))) length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(m_handle, c, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets)))
        octets = 0;
    chars = length > 0 ? SQLULEN(length) : 0;
    if (length <= 0 && octets <= 0) return TValueText::CharBufferSize;
    // The four bytes per character are capped: any length above kMaxBoundText counts as
    // kMaxBoundText + 1, just enough to mark the column long.
    const SQLLEN fromChars = length > 0 && length <= kMaxBoundText ? length * 4 : length > 0 ? kMaxBoundText + 1 : 0;
    return std::max(fromChars, octets) + 1;
}

// Keeps m_pos, the first row of the current rowset, for Resync. A positive value counts from the
// first row (1), and a negative one from the end (-r is the last rowset); m_posState is None when
// the position cannot be worked out. Examples with a rowset of 10: at 1, NEXT gives 11; at 5,
// PRIOR gives 1; after the end, PRIOR gives -10.
void THstmt::NoteFetchPosition(SQLUSMALLINT FetchType, SQLLEN Row, bool found)
{
    // Without SQLExtendedFetch the position is not tracked, and RefreshRow uses SQLSetPos instead.
    if (!m_extendedFetch) return;
    const SQLLEN r = m_rowSetSize;
    // When no row is found, all that can be told is whether the cursor is before the start or
    // after the end.
    if (!found) {
        switch (FetchType) {
        case SQL_FETCH_PRIOR: m_posState = Pos::Before; break;
        case SQL_FETCH_ABSOLUTE: m_posState = Row > 0 ? Pos::After : Pos::Before; break;
        case SQL_FETCH_RELATIVE: m_posState = Row < 0 ? Pos::Before : Pos::After; break;
        case SQL_FETCH_FIRST: m_posState = Pos::Before; break;
        default: m_posState = Pos::After; break;
        }
        return;
    }
    const bool at = m_posState == Pos::At;
    switch (FetchType) {
    case SQL_FETCH_FIRST: m_pos = 1; break;
    case SQL_FETCH_LAST: m_pos = -r; break;
    case SQL_FETCH_NEXT:
        if (m_posState == Pos::Before) m_pos = 1;
        else if (at && (m_pos > 0 || m_pos + r < 0)) m_pos += r;
        else {
            // Reached from an unknown position, or from a rowset counted from the end whose next
            // one would not stay negative (at -5 with a rowset of 10).
            m_posState = Pos::None;
            return;
        }
        break;
    case SQL_FETCH_PRIOR:
        // PRIOR after the end lands on the last rowset; from a positive position it stops at row 1
        // rather than going below it.
        if (m_posState == Pos::After) m_pos = -r;
        else if (at && m_pos > 0) m_pos = std::max<SQLLEN>(1, m_pos - r);
        else if (at) m_pos -= r;
        else {
            m_posState = Pos::None;
            return;
        }
        break;
    case SQL_FETCH_ABSOLUTE: m_pos = Row; break;
    case SQL_FETCH_RELATIVE:
        // Relative moves are tracked only from a known position, and only while the new position
        // keeps the same sign.
        if (!at || (m_pos > 0 && m_pos + Row < 1) || (m_pos < 0 && m_pos + Row >= 0)) {
            m_posState = Pos::None;
            return;
        }
        m_pos += Row;
        break;
    default: m_posState = Pos::None; return;
    }
    m_posState = Pos::At;
}

// Binds on first use. Returns false at the end or start of the result, with the position noted;
// other failures go through Checked.
bool THstmt::Fetch(SQLUSMALLINT FetchType, SQLLEN Row)
{
    if (!m_active) Alloc();
    if (!m_colsBound) BindCols();
    SQLRETURN rc;
    SQLULEN fetched = 0;
    if (m_extendedFetch) {
        // The status array is the buffer of the extra record that BindCols adds after the columns.
        auto* status = reinterpret_cast<SQLUSMALLINT*>(m_columns.back().Buffer.data());
        rc = Note(SQLExtendedFetch(m_handle, FetchType, Row, &fetched, status));
    } else {
        rc = Note(SQLFetch(m_handle));
        // With SQLFetch, one row is counted as fetched.
        fetched = 1;
    }
    if (rc == SQL_NO_DATA) {
        NoteFetchPosition(FetchType, Row, false);
        return false;
    }
    Checked(rc);
    m_rowsFetched = fetched;
    // Refusals belong to the rows of one rowset and start empty with each new one.
    m_refusals.clear();
    NoteFetchPosition(FetchType, Row, true);
    // Long columns are read now, while the cursor is still on the row they belong to.
    if (m_hasLongData) ReadLongData();
    if (m_populateMode)
        if (TRowPopulator* p = ActivePopulator()) p->ShowRow(*this);
    return true;
}

void THstmt::ReadLongData()
{
    // Result column i + 1 is record i; the status record after the last column is never long.
    for (int i = 0; i < m_numCols; ++i) {
        ColumnBinding& col = m_columns[size_t(i)];
        if (!col.Long) continue;
        // SQL_NO_DATA passes the check; ReadLongColumn treats it as an empty value or the end of
        // the data.
        ReadLongColumn(m_handle, SQLUSMALLINT(i + 1), col, [this](SQLRETURN rc) {
            Note(rc);
            if (rc != SQL_NO_DATA) Checked(rc);
        });
    }
}

// Reads one long value into col.LongData and sets Indicators[0] to its byte count or to
// SQL_NULL_DATA; check is called after each SQLGetData. Example with 3000 bytes of text: the first
// call fills 1023 bytes and a zero out of 1024 and reports 3000. The buffer grows to 3001, then to
// 66560 for a 65537-byte chunk. The second call returns the last 1977 bytes, and the zero goes
// after byte 3000.
void THstmt::ReadLongColumn(SQLHSTMT h, SQLUSMALLINT c, ColumnBinding& col,
                            const std::function<void(SQLRETURN)>& check)
{
    const bool isChar = col.CType == SQL_C_CHAR;
    try {
        // A buffer kept from an earlier row is reused at its current size; only an empty one gets
        // the first 1024 bytes.
        if (col.LongData.empty()) col.LongData.resize(kFirstLongBlock);
    } catch (const std::bad_alloc&) {
        throw ODBCOther(QStringLiteral("Cannot allocate global memory."));
    }
    SQLLEN size = SQLLEN(col.LongData.size());
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(h, c, col.CType, col.LongData.data(), isChar ? size : size - 1, &ind);
    check(rc);
    if (rc == SQL_NO_DATA) {
        // Nothing (more) to read for this column: an empty value.
        col.Indicators[0] = 0;
        col.LongData[0] = '\0';
        return;
    }
    col.Indicators[0] = ind;
    // A NULL leaves LongData as it was; readers check the indicator first.
    if (ind == SQL_NULL_DATA) return;
    // Bytes received so far: a truncated chunk holds size - 1 bytes (a character
    // chunk then ends in its zero, a binary one was asked for one byte less).
    SQLLEN have = rc == SQL_SUCCESS_WITH_INFO ? size - 1 : std::min<SQLLEN>(ind, size);
    const auto grow = [&](SQLLEN newSize) {
        try {
            col.LongData.resize(size_t(newSize));
        } catch (const std::bad_alloc&) {
            throw ODBCOther(QStringLiteral("Cannot reallocate global memory."));
        }
        size = newSize;
    };
    // A known total gets room at once, plus one byte for a closing zero.
    if (ind != SQL_NO_TOTAL && ind + 1 > size) grow(ind + 1);
    while (rc == SQL_SUCCESS_WITH_INFO) {
        const SQLLEN room = kChunk + (isChar ? 1 : 0);
        // Each further call gets at least one full chunk of room after the bytes already held.
        if (size - have < room) grow(have + room);
        SQLLEN part = 0;
        rc = SQLGetData(h, c, col.CType, col.LongData.data() + have, room, &part);
        check(rc);
        if (rc == SQL_NO_DATA) break;
        // A truncated chunk filled its room, less the zero for text; the final one reports its own
        // length in part.
        if (rc == SQL_SUCCESS_WITH_INFO)
            have += isChar ? room - 1 : room;
        else
            have += part;
    }
    // The total when the driver could not tell it in advance.
    if (ind == SQL_NO_TOTAL || have != ind) col.Indicators[0] = have;
    // Text always ends in a zero after its last byte, which ColText relies on for its length.
    if (isChar) {
        if (SQLLEN(col.LongData.size()) <= have) grow(have + 1);
        col.LongData[size_t(have)] = '\0';
    }
}

// Returns record n for n from 1 to the column count, plus the row-status record at column count +
// 1, and nullptr outside that range. Binds first when needed.
ColumnBinding* THstmt::ColRecord(int n)
{
    if (!m_colsBound) BindCols();
    if (n < 1 || n > m_numCols + 1) return nullptr;
    return &m_columns[size_t(n - 1)];
}

bool THstmt::ColIsNull(int n, int Row)
{
    const ColumnBinding* col = ColRecord(n);
    // The status record and rows outside the rowset count as not null.
    if (!col || n > m_numCols || Row < 1 || Row > int(col->Indicators.size())) return false;
    return col->Indicators[size_t(Row - 1)] == SQL_NULL_DATA;
}

QString THstmt::ColText(int n, int Row)
{
    ColumnBinding* col = ColRecord(n);
    if (!col || Row < 1 || Row > int(col->Indicators.size())) return QString();
    // NULL shows as the text NULL. The status record, past the last column, skips this test and
    // formats its number.
    if (n <= m_numCols && col->Indicators[size_t(Row - 1)] == SQL_NULL_DATA) return QStringLiteral("NULL");
    if (col->Long) {
        // Long binary has no text form and shows as empty.
        if (col->CType != SQL_C_CHAR || col->LongData.empty()) return QString();
        return TValueText::TrimRight(
            TValueText::FromDriverText(col->LongData.data(), qstrlen(col->LongData.data())));
    }
    return ValueToText(col->CType, col->Element(Row - 1));
}

QString THstmt::RowRefusal(int Row) const
{
    return Row >= 1 && size_t(Row) <= m_refusals.size() ? m_refusals[size_t(Row - 1)] : QString();
}

void THstmt::SetRowRefusal(int Row, const QString& why)
{
    if (Row < 1) return;
    if (m_refusals.size() < size_t(Row)) m_refusals.resize(size_t(Row));
    // Only the first reason given for a row is kept.
    if (m_refusals[size_t(Row - 1)].isEmpty()) m_refusals[size_t(Row - 1)] = why;
}

// Text gives its bytes up to the zero within the element. Other types give the indicator's length,
// capped at the element or long buffer, and 0 bytes when the length is negative.
QByteArray THstmt::ColBytes(int n, int Row)
{
    ColumnBinding* col = ColRecord(n);
    if (!col || n > m_numCols || Row < 1 || Row > int(col->Indicators.size())) return {};
    const SQLLEN ind = col->Indicators[size_t(Row - 1)];
    if (ind == SQL_NULL_DATA) return {};
    const char* data = static_cast<const char*>(col->Element(Row - 1));
    const size_t room = col->Long ? col->LongData.size() : size_t(col->ElementSize);
    if (col->CType == SQL_C_CHAR) return QByteArray(data, qsizetype(qstrnlen(data, room)));
    return QByteArray(data, qsizetype(std::min<size_t>(ind < 0 ? 0 : size_t(ind), room)));
}

QString THstmt::ColName(int n)
{
    if (!m_active || n < 1) return QString();
    // The driver cuts names longer than the buffer.
    char buf[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(m_handle, SQLUSMALLINT(n), SQL_DESC_NAME, buf, sizeof buf, &len, nullptr)))
        return QString::number(n);
    return QString::fromUtf8(buf);
}

// Writes a row's value from text into the bound buffer for a later UpdateRow. Trailing spaces are
// trimmed, and NULL in any case sets SQL_NULL_DATA. A value that is too long or does not convert
// sets SQL_IGNORE with a refusal and returns false. Long columns and the status record are refused
// outright.
bool THstmt::PutColText(int n, int Row, const QString& text)
{
    ColumnBinding* col = ColRecord(n);
    if (!col || n > m_numCols || col->Long || Row < 1 || Row > int(col->Indicators.size())) return false;
    SQLLEN& ind = col->Indicators[size_t(Row - 1)];
    const QString t = TValueText::TrimRight(text);
    if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        ind = SQL_NULL_DATA;
        return true;
    }
    if (TooManyChars(n, Row, t)) return false;
    if (!TValueText::TextToValue(t, col->CType, col->Element(Row - 1), col->ElementSize)) {
        ind = SQL_IGNORE;
        SetRowRefusal(Row, col->CType == SQL_C_CHAR
                               ? QStringLiteral("The value for column %1 is too long.").arg(ColName(n))
                               : QStringLiteral("The value \"%1\" is not valid for column %2.").arg(t, ColName(n)));
        return false;
    }
    // The length of text is its bytes up to the zero; other types always send their whole element.
    ind = col->CType == SQL_C_CHAR ? SQLLEN(qstrlen(static_cast<const char*>(col->Element(Row - 1))))
                                   : SQLLEN(col->ElementSize);
    return true;
}

bool THstmt::TooManyChars(int n, int Row, const QString& text)
{
    ColumnBinding& col = m_columns[size_t(n - 1)];
    // A text longer than its column is refused, never cut.
    const qsizetype chars = text.toUcs4().size();
    // Only text columns with a known declared size are checked; a ColumnSize of 0 means unknown.
    if (col.CType != SQL_C_CHAR || col.ColumnSize == 0 || SQLULEN(chars) <= col.ColumnSize) return false;
    col.Indicators[size_t(Row - 1)] = SQL_IGNORE;
    SetRowRefusal(Row, QStringLiteral("The value for column %1 has %2 characters; the column holds %3.")
                           .arg(ColName(n))
                           .arg(chars)
                           .arg(col.ColumnSize));
    return true;
}

// Writes raw bytes: text and binary go straight into the buffer, or into LongData for long
// columns, and other types are converted through PutColText. isNull takes precedence over bytes.
bool THstmt::PutColBytes(int n, int Row, const QByteArray& bytes, bool isNull)
{
    ColumnBinding* col = ColRecord(n);
    if (!col || n > m_numCols || Row < 1 || Row > int(col->Indicators.size())) return false;
    SQLLEN& ind = col->Indicators[size_t(Row - 1)];
    if (isNull) {
        ind = SQL_NULL_DATA;
        return true;
    }
    const bool isChar = col->CType == SQL_C_CHAR;
    if (!isChar && col->CType != SQL_C_BINARY && !col->Long) return PutColText(n, Row, QString::fromUtf8(bytes));
    if (isChar && TooManyChars(n, Row, QString::fromUtf8(bytes))) return false;
    if (col->Long) {
        // Text keeps its zero after the bytes, as when it was read.
        col->LongData.assign(bytes.begin(), bytes.end());
        col->LongData.push_back('\0');
    } else if (bytes.size() + (isChar ? 1 : 0) > col->ElementSize) {
        ind = SQL_IGNORE;
        SetRowRefusal(Row, QStringLiteral("The value for column %1 is too long.").arg(ColName(n)));
        return false;
    } else {
        char* e = static_cast<char*>(col->Element(Row - 1));
        memcpy(e, bytes.constData(), size_t(bytes.size()));
        if (isChar) e[bytes.size()] = '\0';
    }
    // The indicator holds the byte count without the zero that text carries.
    ind = SQLLEN(bytes.size());
    return true;
}

// Reads the status that SQLExtendedFetch wrote for a row of the rowset. With SQLFetch the buffer
// keeps its zeros, which read as SQL_ROW_SUCCESS.
SQLUSMALLINT THstmt::RowStatus(int Row)
{
    const ColumnBinding* st = ColRecord(m_numCols + 1);
    if (!st || Row < 1 || Row > int(m_rowSetSize)) return SQL_ROW_NOROW;
    return reinterpret_cast<const SQLUSMALLINT*>(st->Buffer.data())[Row - 1];
}

// Thin wrappers; TValueText does the conversions.
QString THstmt::ValueToText(SQLSMALLINT CType, const void* value)
{
    return TValueText::ValueToText(CType, value);
}

bool THstmt::TextToValue(const QString& text, SQLSMALLINT CType, void* value)
{
    return TValueText::TextToValue(text, CType, value);
}

// Writes row Row of the rowset (0 for all of it) back through SQLSetPos, sending only columns
// whose indicator is not SQL_IGNORE.
bool THstmt::UpdateRow(SQLUSMALLINT Row)
{
    if (Row == 0 && !m_active) Alloc();
    if (!m_colsBound) BindCols();
    // CheckUpdatable marks every column the driver does not report as writable to be skipped, in
    // the first row only.
    if (CheckUpdatable) {
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(m_numCols); ++c) {
            SQLLEN upd = 0;
            Checked(SQLColAttributes(m_handle, c, SQL_COLUMN_UPDATABLE, nullptr, 0, nullptr, &upd));
            if (upd != SQL_ATTR_WRITE) m_columns[size_t(c - 1)].Indicators[0] = SQL_IGNORE;
        }
    }
    if (m_populateMode) {
        // Every column starts ignored, so only what the populator puts is written.
        for (int c = 0; c < m_numCols; ++c) m_columns[size_t(c)].Indicators[0] = SQL_IGNORE;
        if (TRowPopulator* p = ActivePopulator()) p->PutRow(*this);
        // Long data goes only by key: the drivers refuse it through the cursor.
        for (int c = 0; c < m_numCols; ++c)
            if (m_columns[size_t(c)].Long && m_columns[size_t(c)].Indicators[0] != SQL_IGNORE)
                SetRowRefusal(1, QStringLiteral("The value for column %1 cannot be written: the statement's "
                                                "rows have no key to write it by.")
                                     .arg(ColName(c + 1)));
        // A control whose value does not fit its column is reported, not left out.
        if (!RowRefusal(1).isEmpty()) throw ODBCOther(RowRefusal(1));
    }
    // A row whose bound columns all stay as they are (only long data controls
    // write) needs no positioned update: drivers refuse one over unbound columns.
    bool any = Row > 1 || !m_hasLongData;
    // Example: in a one-row rowset with a long column, a change to that column alone skips
    // SQLSetPos; a bound column with a value, or a row above 1, does not.
    for (int c = 0; !any && c < m_numCols; ++c)
        any = !m_columns[size_t(c)].Long && m_columns[size_t(c)].Indicators[0] != SQL_IGNORE;
    const SQLRETURN rc = any ? Note(SQLSetPos(m_handle, Row, SQL_UPDATE, SQL_LOCK_NO_CHANGE)) : SQL_SUCCESS;
    // SQL_NEED_DATA is returned without a check, and it does not count as success.
    if (rc != SQL_NEED_DATA) Checked(rc);
    return SQL_SUCCEEDED(rc);
}

// Deletes row Row of the current rowset (0 for all of it) through SQLSetPos.
bool THstmt::DeleteRow(SQLUSMALLINT Row)
{
    if (Row == 0 && !m_active) Alloc();
    return SQL_SUCCEEDED(Checked(SQLSetPos(m_handle, Row, SQL_DELETE, SQL_LOCK_NO_CHANGE)));
}

bool THstmt::RefreshRow(SQLUSMALLINT Row)
{
    if (Row == 0 && !m_active) Alloc();
    // SQLSetPos refresh cannot be relied on: the PostgreSQL driver re-reads the
    // row after the one asked for, and the SQLite driver's static cursor its own
    // old copy. Executing again reads what is stored on every driver.
    if (m_extendedFetch && m_posState == Pos::At) return Resync(false);
    // Otherwise the driver refreshes the row in the buffers, and the populator shows it again.
    const bool ok = SQL_SUCCEEDED(Checked(SQLSetPos(m_handle, Row, SQL_REFRESH, SQL_LOCK_NO_CHANGE)));
    if (ok && m_populateMode)
        if (TRowPopulator* p = ActivePopulator()) p->ShowRow(*this);
    return ok;
}

// Executes the statement again and fetches the rowset at the remembered position; returns false
// when the position is unknown or the execution fails.
bool THstmt::Resync(bool rowDeleted)
{
    if (m_posState != Pos::At) return false;
    SQLLEN pos = m_pos;
    // Counted from the end, the row after a deleted one is one step nearer the end.
    if (rowDeleted && pos < 0) pos = std::min<SQLLEN>(pos + m_rowSetSize, -1);
    if (!Execute()) return false;
    if (FetchAbsolute(pos)) return true;
    // A position the shorter result no longer reaches falls back to the last rowset when counted
    // from the start, or to the first when counted from the end.
    return pos > 0 ? FetchLast() : FetchFirst();
}

// Switches on populate mode: from here on, Fetch and RefreshRow show rows through the populator,
// and UpdateRow takes its values from it. Always returns true.
bool THstmt::Populate(QObject* container, bool recursive)
{
    m_container = container;
    m_recursive = recursive;
    m_populateMode = true;
    if (TRowPopulator* p = ActivePopulator()) p->Bind(*this);
    return true;
}

void THstmt::SetDefaultPopulator(TRowPopulator* p) { g_defaultPopulator = p; }
TRowPopulator* THstmt::DefaultPopulator() { return g_defaultPopulator; }

// The statement's own Populator takes precedence over the default.
TRowPopulator* THstmt::ActivePopulator() const { return Populator ? Populator : g_defaultPopulator; }
