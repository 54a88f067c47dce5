/*
 * Implements the keyset statement: Prepare decides whether the SQL can be keyed, and every public
 * call falls back to THstmt when it cannot. In keyset mode Execute only resets the position and
 * hands the query to m_reader, which runs it on its own connection and streams keys and rows.
 * Fetch turns the fetch type and the current place (m_at, m_start) into a first row, has the
 * reader stream up to the rowset's end, and re-reads by key, through refetch on m_writer's work
 * statement, rows streamed earlier. UpdateRow and DeleteRow pass each chosen row to m_writer. Row
 * statuses live in the last column binding's buffer.
 */
#include "TKeysetStmt.h"

#include "ODBCOther.h"
#include "TKeysetBuffer.h"
#include "TODBCError.h"
#include "TRowPopulator.h"
#include "THdbc.h"
#include "THenv.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>

TKeysetStmt::TKeysetStmt(QObject* owner) : THstmt(owner) {}

TKeysetStmt::~TKeysetStmt()
{
    // The companions on the main connection before the statement itself.
    closeCompanions();
}

// Every return code is noted; on failure the error object, if any, checks the handles before the
// error is raised. With no connection or environment the null environment handle is passed.
void TKeysetStmt::check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st)
{
    Note(rc);
    if (SQL_SUCCEEDED(rc)) return;
    const SQLHENV henv = m_hdbc && m_hdbc->Henv() ? m_hdbc->Henv()->Handle() : SQL_NULL_HENV;
    if (TODBCError* e = Error()) e->CheckHandles(henv, dbc, st, rc);
    TODBCError::RaiseFor(henv, dbc, st, rc);
}

// Clears the error object's connection only when it is dbc itself, so a record for another
// connection stays.
void TKeysetStmt::forget(SQLHDBC dbc)
{
    if (TODBCError* e = Error(); e && e->Hdbc == dbc) e->Hdbc = SQL_NULL_HDBC;
}

// The last column binding's buffer holds one SQLUSMALLINT status per rowset row, so this needs the
// columns bound first.
SQLUSMALLINT* TKeysetStmt::statuses()
{
    return reinterpret_cast<SQLUSMALLINT*>(m_columns.back().Buffer.data());
}

// The binding is recorded whenever THstmt keeps a record for the parameter, whatever the bind
// returned.
bool TKeysetStmt::BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType,
                            SQLULEN Precision, SQLSMALLINT Scale)
{
    const bool ok = THstmt::BindParam(ParamNo, CType, Data, SqlType, Precision, Scale);
    if (ParamBinding* bound = ParamRecord(ParamNo)) m_params.record(*bound);
    return ok;
}

void TKeysetStmt::closeCompanions()
{
    m_reader.close();
    m_writer.close();
}

// The companions are closed before THstmt closes the main statement, and the position goes back to
// before the first row.
void TKeysetStmt::Close()
{
    closeCompanions();
    m_keys.clear();
    m_start = 0;
    m_at = At::Before;
    m_params.clear();
    m_shadow.clear();
    THstmt::Close();
}

// The mode goes back to Unprepared, so the statement must be prepared again before it can run
// keyed.
bool TKeysetStmt::Release()
{
    m_writer.close();
    m_reader.release();
    m_keys.clear();
    m_params.clear();
    m_mode = Mode::Unprepared;
    return THstmt::Release();
}

// The mode and query are reset first, so a failed prepare leaves Unprepared and nothing of an
// earlier parse. Keyed only when both parse and describe succeed; otherwise the driver's cursor is
// used, and true is still returned.
bool TKeysetStmt::Prepare()
{
    m_mode = Mode::Unprepared;
    m_reader.prepared();
    m_query = TKeysetQuery();
    if (!THstmt::Prepare()) return false;
    bool keyed = m_query.parse(m_sql, driverName());
    if (keyed) {
        BindCols();  // describes the result columns into buffers of RowSetSize rows
        keyed = m_query.describe(*m_hdbc, m_handle, m_columns, m_numCols, *this);
    }
    m_mode = keyed ? Mode::Keyset : Mode::DriverCursor;
    return true;
}

// Read once per main handle and data source and cached; a change of either reads it again.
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

// In keyset mode the main statement is not executed: the reader runs the query, with a rowset of
// at least one row.
bool TKeysetStmt::Execute()
{
    if (m_mode != Mode::Keyset) return THstmt::Execute();
    if (!m_active) Alloc();
    m_keys.clear();
    m_start = 0;
    m_at = At::Before;
    m_rowsFetched = 0;
    m_params.keep();
    m_reader.execute(*m_hdbc, m_columns, std::max<int>(1, m_rowSetSize), m_hasLongData);
    return true;
}

// Long columns are read whole from s's statement for this row instead of copied, and SQL_NO_DATA
// there is not an error. Exact text is kept only when the query has exact columns, and m_exact
// grows to reach row.
void TKeysetStmt::copyRow(const TKeysetBuffer& s, int srow, int row)
{
    for (int c = 0; c < m_numCols; ++c) {
        const ColumnBinding& from = s.cols[size_t(c)];
        ColumnBinding& to = m_columns[size_t(c)];
        if (to.Long) {
            ReadLongColumn(s.handle, SQLUSMALLINT(c + 1), to, [&](SQLRETURN rc) {
                if (rc != SQL_NO_DATA) check(rc, SQL_NULL_HDBC, s.handle);
            });
            continue;
        }
        memcpy(to.Element(row), from.Element(srow), size_t(to.ElementSize));
        to.Indicators[size_t(row)] = from.Indicators[size_t(srow)];
    }
    if (m_query.exactCols().isEmpty()) return;
    if (m_exact.size() <= size_t(row)) m_exact.resize(size_t(row) + 1);
    m_exact[size_t(row)] = s.exactText(srow);
}

// A row without exact text kept is versioned with an empty one.
quint64 TKeysetStmt::rowVersion(int row) const
{
    const QByteArray exact = size_t(row) < m_exact.size() ? m_exact[size_t(row)] : QByteArray();
    return TKeysetBuffer::rowVersion(m_columns, m_numCols, row, exact);
}

// Keys are collected in the order of rows, and wanted maps each packed key to its rowset rows. Two
// identical rows share one entry, and each returned row fills only the first row still waiting,
// through takeFirst.
void TKeysetStmt::refetch(const QList<int>& rows)
{
    if (rows.isEmpty()) return;
    // Rows alike in every key column (a table without key) share one entry.
    QHash<QByteArray, QList<int>> wanted;
    QList<QList<TKeyset::Part>> keys;
    for (int row : rows) {
        // Key indices count from 0: with m_start 21, row 0 is key 20.
        const qint64 idx = m_start - 1 + row;
        keys.append(m_keys.key(idx));
        wanted[m_keys.packed(idx)].append(row);
    }
    SQLHDBC main = m_hdbc->Handle();
    const SQLHSTMT st = m_writer.work(main);
    const QByteArray q = m_query.byKeysSql(keys).toUtf8();
    check(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(q.constData())), SQLINTEGER(q.size())),
          main, st);
    // The statement's own parameters take the first numbers; the key values follow from firstFree
    // on.
    m_params.bind(st, *this);
    TKeysetRowWriter::KeyParams params;
    int no = m_params.firstFree();
    const QList<int> all = m_query.allKeyCols();
    for (const auto& key : keys) no = m_writer.bindKey(st, no, key, all, params);
    const SQLRETURN rc = SQLExecute(st);
    // SQL_NO_DATA from the execute is not raised.
    if (rc != SQL_NO_DATA) check(rc, main, st);
    TKeysetBuffer s(m_columns, m_query, std::max<int>(1, m_rowSetSize));
    check(s.bind(st), main, st);
    QSet<int> seen;
    QByteArray packed;
    SQLRETURN frc;
    while ((frc = SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &s.fetched, s.status.data())) != SQL_NO_DATA) {
        check(frc, main, st);
        for (int j = 0; j < int(s.fetched); ++j) {
            s.packKey(j, packed);
            const auto it = wanted.find(packed);
            if (it == wanted.end() || it->isEmpty()) continue;
            const int row = it->takeFirst();
            seen.insert(row);
            copyRow(s, j, row);
            const qint64 idx = m_start - 1 + row;
            const quint64 v = rowVersion(row);
            const quint64 before = m_keys.version(idx);
            // A version of 0 means none recorded yet, so the row counts as unchanged: before 0
            // gives SQL_ROW_SUCCESS, before 7 and now 9 gives SQL_ROW_UPDATED.
            statuses()[row] = before == 0 || before == v ? SQL_ROW_SUCCESS : SQL_ROW_UPDATED;
            m_keys.setVersion(idx, v);
        }
        // A block shorter than the buffer means there are no more rows.
        if (int(s.fetched) < s.rows) break;
    }
    SQLFreeStmt(st, SQL_CLOSE);
    // A row no fetched row matched is gone: it is marked deleted in the keyset and every column
    // shows NULL.
    for (int row : rows)
        if (!seen.contains(row)) {
            m_keys.setDeleted(m_start - 1 + row);
            statuses()[row] = SQL_ROW_DELETED;
            for (int c = 0; c < m_numCols; ++c) m_columns[size_t(c)].Indicators[size_t(row)] = SQL_NULL_DATA;
        }
}

// The first row s comes from the fetch type. With a rowset r of 10 at m_start 21, NEXT gives 31
// and PRIOR gives 11; PRIOR at m_start 5 gives max(1, -5) = 1. LAST, ABSOLUTE with a negative Row
// and PRIOR after the end first read every key: with 95 keys LAST gives 86 and ABSOLUTE -1 gives
// 95. Any other type throws.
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
        // PRIOR before the start, or from a rowset starting at row 1, leaves the cursor before the
        // first row.
        if (m_at == At::Before || (m_at == At::On && m_start <= 1)) {
            m_at = At::Before;
            return false;
        }
        if (m_at == At::After) {
            m_reader.readTo(huge, 0, {});
            s = std::max<qint64>(1, m_keys.size() - r + 1);
        } else {
            s = std::max<qint64>(1, m_start - r);
        }
        break;
    case SQL_FETCH_LAST:
        m_reader.readTo(huge, 0, {});
        s = std::max<qint64>(1, m_keys.size() - r + 1);
        break;
    case SQL_FETCH_ABSOLUTE:
        if (Row < 0) {
            m_reader.readTo(huge, 0, {});
            s = m_keys.size() + Row + 1;
        } else {
            s = Row;
        }
        break;
    case SQL_FETCH_RELATIVE:
        // RELATIVE counts from 0 before the start and from one past the last key after the end.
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
    // Keys are read up to the rowset's last row; rows streamed now are copied in and marked fresh,
    // and the callback returns their version.
    m_reader.readTo(s + r - 1, s, [this](const TKeysetBuffer& from, int srow, int row) {
        copyRow(from, srow, row);
        m_fresh[size_t(row)] = true;
        return rowVersion(row);
    });
    if (s > m_keys.size()) {
        m_reader.pause();
        m_at = At::After;
        m_start = 0;
        return false;
    }
    m_start = s;
    m_at = At::On;
    // With 95 keys, s 91 and r 10, n is 5, and rows 5 to 9 get SQL_ROW_NOROW.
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
    // Rows neither streamed now nor known deleted were read before and are read again by key,
    // which also detects changes and deletions. The reader is paused only after this.
    refetch(again);
    m_reader.pause();
    // Only the rows fetched are compared later; the shadow keeps its memory.
    m_shadow.resize(size_t(m_numCols));
    for (int c = 0; c < m_numCols; ++c) m_shadow[size_t(c)].CopyRows(m_columns[size_t(c)], m_rowsFetched);
    if (m_populateMode)
        if (TRowPopulator* p = ActivePopulator()) p->ShowRow(*this);
    return true;
}

// Row 0 refreshes every fetched row, otherwise only the 1-based Row; rows known deleted are
// skipped. The whole shadow is then replaced, so the re-read values become what later writes
// compare against.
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

// The exact pointer is null when no exact text is kept for the row. A refusal is stored under the
// 1-based row number, and the status is set in every case.
bool TKeysetStmt::writeRow(int row, bool remove)
{
    QByteArray* exact = size_t(row) < m_exact.size() ? &m_exact[size_t(row)] : nullptr;
    const TKeysetRowWriter::Outcome out = m_writer.write(m_hdbc->Handle(), m_keys, m_start - 1 + row,
                                                         {m_columns, m_shadow, exact, row}, remove, OwnerName());
    if (!out.refusal.isEmpty()) SetRowRefusal(row + 1, out.refusal);
    statuses()[row] = out.status;
    return out.written;
}

bool TKeysetStmt::refuseWrites(SQLUSMALLINT Row)
{
    if (!m_colsBound) BindCols();
    // A keyed statement refuses only fetched rows; otherwise at least one row, and never more than
    // the rowset size.
    const int rows = m_mode == Mode::Keyset ? int(m_rowsFetched) : std::max<int>(1, int(m_rowsFetched));
    for (int i = 0; i < rows && i < std::max<int>(1, m_rowSetSize); ++i)
        if (Row == 0 || i == Row - 1) {
            SetRowRefusal(i + 1, m_query.writeRefusal());
            statuses()[i] = SQL_ROW_ERROR;
        }
    // A record navigator reports it as the failure of its command.
    if (m_populateMode) throw ODBCOther(m_query.writeRefusal());
    return false;
}

bool TKeysetStmt::UpdateRow(SQLUSMALLINT Row)
{
    // The refusal is checked before the mode, so statements on the driver's cursor are refused
    // too.
    if (!m_query.writeRefusal().isEmpty()) return refuseWrites(Row);
    if (m_mode != Mode::Keyset) return THstmt::UpdateRow(Row);
    if (m_at != At::On) return false;
    if (m_populateMode) {
        // Only row 0 is marked SQL_IGNORE, so only the columns the populator puts are written.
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
    if (!m_query.writeRefusal().isEmpty()) return refuseWrites(Row);
    if (m_mode != Mode::Keyset) return THstmt::DeleteRow(Row);
    if (m_at != At::On) return false;
    bool ok = true;
    for (int i = 0; i < int(m_rowsFetched); ++i)
        if (Row == 0 || i == Row - 1) ok = writeRow(i, true) && ok;
    return ok;
}
