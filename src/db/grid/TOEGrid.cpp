/*
 * Shows a sliding window of a keyset cursor's result. The window holds m_maxRecords records in
 * blocks of m_blockRows rows, and each record pairs a grid row with the row's status in the result
 * and the user's mark. Execute prepares the statement, names and sizes the columns and loads
 * query-based combo pairs, then adjustWindow reads the first block. Scrolling calls adjustWindow
 * again, which reads more blocks downward or slides the window one block, first writing the marked
 * rows of the block that leaves. Edits and the delete key mark records; writeBlock reads a block
 * again, writes only rows unchanged in store, and reports the rest through the failure handlers.
 */
#include "TOEGrid.h"

#include "THdbc.h"
#include "TKeysetStmt.h"
#include "TODBCError.h"
#include "TValueMatch.h"

#include <sqlext.h>

namespace {
const char kApplyUpdates[] = "Apply updates made to rows which are about to be discarded?";
const char kApplyDeletes[] = "Apply deletes made to rows which are about to be discarded?";

// Sets a flag for the life of a scope, whatever way it is left.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};
}  // namespace

TOEGrid::TOEGrid(QWidget* parent) : TExtendedGrid(parent) {}

TOEGrid::~TOEGrid()
{
    // The grid owns its statement and releases it with itself.
    if (m_stmt) m_stmt->Release();
}

void TOEGrid::setHdbc(THdbc* h)
{
    m_hdbc = h;
    if (m_stmt) m_stmt->SetHdbc(h);
}

void TOEGrid::setSQL(const QString& sql)
{
    m_sql = sql;
    m_prepared = false;
}

void TOEGrid::setRowSetSize(quint16 n)
{
    // A rowset has at least 16 rows and the window holds at least two; n 10 gives 16 rows, raising
    // a window of 20 items to 32.
    m_rowSetSize = n <= 16 ? 16 : n;
    if (2 * qint32(m_rowSetSize) > m_maxGridItems) m_maxGridItems = 2 * qint32(m_rowSetSize);
}

void TOEGrid::setMaxGridItems(qint32 n)
{
    const qint32 r = m_rowSetSize;
    // Rounds down to whole rowsets, at least two: with 16 rows, 100 gives 96 and 20 gives 32.
    m_maxGridItems = qMax(2 * r, (n / r) * r);
}

void TOEGrid::allocStatement()
{
    // Created once and reused for every execution.
    if (!m_stmt) m_stmt = new TKeysetStmt(this);
    m_stmt->SetOwnerName(objectName());  // messages name the grid
    // Whatever the owner set elsewhere: extended fetch through a keyset cursor
    // with row-version concurrency.
    m_stmt->SetHdbc(m_hdbc);
    m_stmt->SetExtendedFetch(true);
    // Cursor kind and concurrency can only change while the statement is inactive, before Alloc.
    if (!m_stmt->Active()) {
        m_stmt->SetConcurrencyType(SQL_CONCUR_ROWVER);
        m_stmt->SetCursorType(SQL_CURSOR_KEYSET_DRIVEN);
        m_stmt->Alloc();
    }
}

bool TOEGrid::Prepare()
{
    allocStatement();
    if (!m_prepared) {
        // Block size and window size are fixed here and change only on the next preparation, for
        // example after setSQL; 16 rows and 100 items give 96 records, six blocks.
        m_blockRows = m_rowSetSize;
        m_maxRecords = qMax(2 * m_blockRows, (m_maxGridItems / m_blockRows) * m_blockRows);
    }
    // Every call, prepared or not, empties the records and forgets the window, so the next load
    // starts at the first block.
    m_records.assign(size_t(m_maxRecords), TRowRecord());
    m_firstBlock = m_blocks = m_endBlock = 0;
    m_opened = false;
    m_allowSelect = true;
    if (!m_prepared) {
        // The old cursor is closed before the rowset size and SQL change.
        m_stmt->Close();
        m_stmt->SetRowSetSize(SQLUSMALLINT(m_blockRows));
        m_stmt->SetSQL(m_sql);
        m_prepared = m_stmt->Prepare();
    }
    return m_prepared;
}

bool TOEGrid::BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType)
{
    // Binding a parameter goes through Prepare, so it also resets the window.
    if (!Prepare()) return false;
    return m_stmt->BindParamTyped(ParamNo, CType, Data, SqlType);
}

bool TOEGrid::Execute()
{
    if (!Prepare()) return false;
    if (!m_stmt->Execute()) return false;
    m_stmt->ColRecord(1);  // describes the result
    const int numCols = m_stmt->NumCols();
    const int f = FixedRows(), fc = FixedCols();
    // A fixed first column that is not a picture column becomes the marker column used by
    // showMarker.
    if (fc > 0 && Columns().at(0).Kind != ckPicture) Columns()[0] = TColumn::marker();
    applyColumns();  // the window's columns are not "added" ones
    const int oldCols = ColCount();
    // The grid is only ever widened; columns past the old count count as added.
    if (oldCols < numCols + fc) setColCount(numCols + fc);
    SQLHSTMT h = m_stmt->Handle();
    for (int i = fc; i < ColCount(); ++i) {
        const int c = i - fc + 1;
        if (c > numCols) break;
        TColumn& col = Columns()[i];
        const bool added = i >= oldCols;
        // Empty titles and added columns take the result column's name, or an empty title when the
        // driver call fails.
        if (TValueMatch::trimRight(col.Title).isEmpty() || added) {
            char name[256] = {0};
            SQLSMALLINT len = 0;
            SQLLEN num = 0;
            col.Title = SQL_SUCCEEDED(SQLColAttributes(h, SQLUSMALLINT(c), SQL_COLUMN_NAME, name,
                                                       sizeof name, &len, &num))
                            ? QString::fromUtf8(name)
                            : QString();
        }
        if (added) {
            SQLLEN precision = 0;
            // An added column is 10 pixels per digit of precision, at least 64: precision 4 gives
            // 64, precision 20 gives 200.
            col.Width = SQL_SUCCEEDED(SQLColAttributes(h, SQLUSMALLINT(c), SQL_COLUMN_PRECISION, nullptr,
                                                       0, nullptr, &precision))
                            ? qMax<int>(64, int(qMin<SQLLEN>(precision, 100000) * 10))
                            : 64;
        }
    }
    // Slides start when the visible rows come within this many rows of the window's edge; 96
    // records of 16 rows give 6.
    m_margin = qMin(m_maxRecords / 16, m_blockRows);
    // Combo columns that take their pairs from a query.
    for (int i = fc; i < ColCount(); ++i) {
        TColumn& col = Columns()[i];
        // Combo columns with static pairs keep the items they have.
        if (col.Kind != ckComboBox || col.Static) continue;
        THstmt list;
        list.SetHdbc(m_hdbc);
        list.SetOwnerName(objectName());
        col.Items.clear();
        // A failed query leaves the column with no items; otherwise each row's first column is
        // both text and value.
        if (list.ExecSQL(col.Sql))
            while (list.FetchNext()) {
                const QString t = list.ColString(1);
                col.Items.append({t, t});
            }
        list.Release();
    }
    applyColumns();
    // Nothing of the last result stays, even when the first load fails; the
    // first load gives the window its rows.
    clearRows(f, RowCount() - 1);
    // Prepare left m_firstBlock at 0, so this reads the first block.
    adjustWindow();
    m_opened = true;
    if (FitColumnsToContents) widenColumnsToContents();
    return true;
}

const TOEGrid::TRowRecord* TOEGrid::Record(int ARow) const
{
    const int i = ARow - FixedRows();
    // Records are 0-based here and addressed by grid row; rows outside the window give null.
    return i >= 0 && i < int(m_records.size()) ? &m_records[size_t(i)] : nullptr;
}

void TOEGrid::copyRowset(int k, int firstRow, bool keepMarks)
{
    const int fetched = int(m_stmt->RowsFetched());
    // Records are 1-based in k; rows past the rowset's fetched count are reset to empty records.
    for (int i = 0; i < m_blockRows && k + i <= m_maxRecords; ++i) {
        TRowRecord& r = rec(k + i);
        if (i < fetched) {
            r.ResultRowStatus = m_stmt->RowStatus(i + 1);
            r.AbsRow = firstRow + i;
            // Reading a block again with keepMarks keeps the user's marks; a new block starts
            // unmarked.
            if (!keepMarks) r.GridRowStatus = grNone;
        } else {
            r = TRowRecord();
        }
    }
}

void TOEGrid::showMarker(int record)
{
    // Marks are drawn only in a picture marker column.
    if (FixedCols() <= 0 || Columns().at(0).Kind != ckPicture) return;
    const quint16 g = rec(record).GridRowStatus;
    setCellValue(0, gridRow(record), g == grDeleted ? QStringLiteral("CROSS")
                                     : g == grUpdated ? QStringLiteral("TICK")
                                                      : QString());
}

void TOEGrid::fillCells(int k)
{
    const int fetched = int(m_stmt->RowsFetched());
    const int fc = FixedCols();
    CellBatch batch(*this);
    // Only fetched rows are filled, and none past the window or the grid's last row.
    for (int i = 0; i < fetched && k + i <= m_maxRecords; ++i) {
        const int record = k + i;
        const int row = gridRow(record);
        if (row >= RowCount()) break;
        showMarker(record);
        const bool gone = rec(record).ResultRowStatus == SQL_ROW_DELETED;
        for (int c = 1; c <= m_stmt->NumCols(); ++c) {
            const int col = fc + c - 1;
            if (col >= ColCount()) break;
            const TColumn& column = Columns().at(col);
            if (gone) {
                // A row that is gone shows nothing.
                TCellState st;
                // A vanished check box row shows its unchecked value.
                if (column.Kind == ckCheckBox) st.assign(column, column.UncheckedValue);
                setCell(col, row, QString());
                setCellState(col, row, st);
            } else if (m_stmt->ColIsNull(c, i + 1) && column.Kind != ckText) {
                // NULL in a picture, check box or combo cell: no picture, a grayed box,
                // the text NULL; the cell's value stays NULL, so writing it back keeps it.
                TCellState st;
                st.State = cbGrayed;
                st.Value = QStringLiteral("NULL");
                setCellState(col, row, st);
                setCell(col, row, column.Kind == ckComboBox ? st.Value : QString());
            } else {
                QString text = m_stmt->ColText(c, i + 1);
                // A read-only grid shows a time of whole seconds without ".0";
                // an editable one keeps the text its cells are compared with.
                if (!EditingAllowed() && m_stmt->ColRecord(c)->CType == SQL_C_TIMESTAMP &&
                    text.endsWith(QLatin1String(".0")))
                    text.chop(2);
                setCellValue(col, row, text);
            }
        }
    }
}

bool TOEGrid::fetchBlock(int block)
{
    // Positions the statement's rowset on the block's result rows.
    return m_stmt->FetchAbsolute(resultRowOf(block));
}

void TOEGrid::clearMarks(int fromRecord, int toRecord, quint16 status)
{
    // Only marks of the given kind are cleared; a marker is redrawn only for a row the grid still
    // has.
    for (int k = fromRecord; k <= toRecord && k <= m_maxRecords; ++k)
        if (rec(k).GridRowStatus == status) {
            rec(k).GridRowStatus = grNone;
            if (gridRow(k) < RowCount()) showMarker(k);
        }
}

bool TOEGrid::writeBlock(int block, bool& confirmed, bool refetch, bool deletes)
{
    const quint16 mark = deletes ? grDeleted : grUpdated;
    // Blocks and records are 1-based in the window: block 2 of 16 rows covers records 17 to 32.
    const int firstRecord = (block - 1) * m_blockRows + 1;
    const int fixedRows = FixedRows();
    bool fetched = false, marked = false;
    for (int i = 1; i <= m_blockRows; ++i) {
        const int record = firstRecord + i - 1;
        // The first row is always looked at; later ones stop at the grid's last row, so a short
        // final block ends early.
        if (record > m_maxRecords || (i > 1 && record > RowCount() - fixedRows)) break;
        if (rec(record).GridRowStatus != mark) continue;
        marked = true;
        const TActionEvent& ask = deletes ? OnDelete : OnUpdate;
        // The answer is shared by reference, so one call chain asks at most once; a refusal drops
        // every later mark of this kind in the window, so no later block asks again.
        if (!confirmed) {
            if (ask) {
                confirmed = ask(this, QLatin1String(deletes ? kApplyDeletes : kApplyUpdates));
                if (!confirmed) {
                    clearMarks(record, m_maxRecords, mark);
                    break;
                }
            } else {
                confirmed = true;
            }
        }
        // The block is read again only once, and only when it has a mark.
        if (!fetched) {
            // The rows as stored now: only an unchanged row is written.
            fetchBlock(block);
            copyRowset(firstRecord, int(resultRowOf(block)), true);
            fetched = true;
        }
        // A row changed or deleted in store since it was read is skipped here and reported below.
        if (rec(record).ResultRowStatus != SQL_ROW_SUCCESS) continue;
        if (deletes) {
            m_stmt->DeleteRow(SQLUSMALLINT(i));
            continue;
        }
        bool convertible = true;
        for (int c = 1; c <= m_stmt->NumCols(); ++c) {
            const int col = FixedCols() + c - 1;
            // Only the cells edited: a value shown in a form that does not
            // hold it exactly (a double's 15 digits) is never written back.
            if (col < ColCount() && Columns().at(col).Editable && rec(record).edited(col)) {
                const QString text = TValueMatch::trimRight(cellContent(col, gridRow(record)));
                // The put comes first, so every edited cell is tried even after one fails.
                convertible = m_stmt->PutColText(c, i, text) && convertible;
            } else if (ColumnBinding* cb = m_stmt->ColRecord(c)) {
                // Unedited columns are told to be ignored, so the update leaves them as stored.
                cb->Indicators[size_t(i - 1)] = SQL_IGNORE;
            }
        }
        // A value that does not convert to its column's type is not written at
        // all (the row is reported as failed) rather than written in part.
        if (convertible) m_stmt->UpdateRow(SQLUSMALLINT(i));
        else rec(record).ResultRowStatus = SQL_ROW_ERROR;
    }
    // Reporting.
    const int count = fetched ? int(m_stmt->RowsFetched()) : m_blockRows;
    const TFailedEvent& failed = deletes ? OnDeleteFailed : OnUpdateFailed;
    for (int i = 1; i <= count; ++i) {
        const int record = firstRecord + i - 1;
        if (record > m_maxRecords) break;
        TRowRecord& r = rec(record);
        if (r.GridRowStatus != mark) continue;
        QString text;
        // A conversion failure, or an error the driver set on the row, is a failure of unknown
        // cause.
        const bool unknown = r.ResultRowStatus == SQL_ROW_ERROR ||
                             (r.ResultRowStatus == SQL_ROW_SUCCESS && fetched &&
                              m_stmt->RowStatus(i) == SQL_ROW_ERROR);
        if (unknown && !m_stmt->RowRefusal(i).isEmpty())
            text = m_stmt->RowRefusal(i);  // the statement knows why: a value too long, a NULL key
        else if (unknown)
            text = deletes ? QStringLiteral("Delete failed because of unknown reason.")
                           : QStringLiteral("Update failed because of unknown reason.");
        else if (r.ResultRowStatus == SQL_ROW_DELETED && !deletes)
            text = QStringLiteral("Update failed because row is deleted.");
        else if (r.ResultRowStatus == SQL_ROW_UPDATED)
            text = deletes ? QStringLiteral("Delete failed because row is already updated.")
                           : QStringLiteral("Update failed because row is already updated.");
        // The grid row of a record is fixed rows plus record minus one: with one fixed row, record
        // 19 is row 19.
        if (!text.isEmpty() && failed) failed(this, fixedRows + firstRecord + i - 2, r.ResultRowStatus, r.GridRowStatus, text);
    }
    // Every mark of this kind in the block goes, whether its row was written or failed.
    clearMarks(firstRecord, firstRecord + m_blockRows - 1, mark);
    // A block with nothing to write is not read again: applying the marks of
    // an unedited grid costs no round trip.
    if (refetch && marked) {
        fetchBlock(block);
        copyRowset(firstRecord, int(resultRowOf(block)), true);
    }
    // Tells whether the block held any mark of this kind.
    return marked;
}

std::vector<bool> TOEGrid::markedBlocks() const
{
    // One flag for each loaded block, set when any record in it has a mark of either kind.
    std::vector<bool> out(size_t(std::max(m_blocks, 0)), false);
    for (int k = 1; k <= m_blocks * m_blockRows && k <= m_maxRecords; ++k)
        if (m_records[size_t(k - 1)].GridRowStatus != grNone) out[size_t((k - 1) / m_blockRows)] = true;
    return out;
}

void TOEGrid::refillBlock(int b)
{
    // Reads the block again and redraws it, keeping its marks.
    fetchBlock(b);
    copyRowset((b - 1) * m_blockRows + 1, int(resultRowOf(b)), true);
    fillCells((b - 1) * m_blockRows + 1);
}

bool TOEGrid::ApplyUpdates()
{
    allocStatement();
    // One question covers every block of this call.
    bool confirmed = false;
    // The statement's rowset holds the block last read: a block is filled
    // only after it was read again. One that had marks when asked (they may
    // have been dropped by a refusal) is read again to show what is stored.
    const std::vector<bool> had = markedBlocks();
    // Before a first load m_firstBlock is 0 and nothing is written.
    for (int b = 1; b <= m_blocks && m_firstBlock > 0; ++b) {
        // A written block was already read again, so it is only redrawn; delete marks stay for
        // ApplyAll.
        if (writeBlock(b, confirmed, true, false)) fillCells((b - 1) * m_blockRows + 1);
        else if (had[size_t(b - 1)]) refillBlock(b);
    }
    // Failures are reported through OnUpdateFailed, not through the result.
    return true;
}

bool TOEGrid::ApplyAll()
{
    allocStatement();
    bool updates = false, deletes = false;
    const std::vector<bool> had = markedBlocks();
    for (int b = 1; b <= m_blocks && m_firstBlock > 0; ++b) {
        // Updates are written before deletes, each kind with its own question, and each block is
        // read again once at the end.
        const bool updated = writeBlock(b, updates, false, false);
        const bool deleted = writeBlock(b, deletes, false, true);
        if (had[size_t(b - 1)] || updated || deleted) refillBlock(b);
    }
    return true;
}

// The row as a whole counts as edited: every editable column is written.
void TOEGrid::MarkRowUpdated(int ARow) { markUpdated(ARow - FixedRows() + 1, -1); }

void TOEGrid::markUpdated(int record, int col)
{
    // Records outside the window are ignored.
    if (record < 1 || record > int(m_records.size())) return;
    TRowRecord& r = rec(record);
    // Only an unmarked row still in the result becomes updated; a row marked deleted stays deleted
    // and gathers no edited columns.
    if (r.GridRowStatus == grNone && r.ResultRowStatus != SQL_ROW_DELETED) {
        r.GridRowStatus = grUpdated;
        r.EditedCols.clear();
        r.EveryColumn = false;
        showMarker(record);
    }
    if (r.GridRowStatus != grUpdated) return;
    if (col < 0) {
        r.EveryColumn = true;
    } else {
        // The edited flags grow to reach the column.
        if (int(r.EditedCols.size()) <= col) r.EditedCols.resize(size_t(col) + 1, false);
        r.EditedCols[size_t(col)] = true;
    }
}

void TOEGrid::cellChanged(int col, int row) { markUpdated(row - FixedRows() + 1, col); }

void TOEGrid::deleteKeyPressed()
{
    const int record = Row() - FixedRows() + 1;
    if (record < 1 || record > int(m_records.size())) return;
    TRowRecord& r = rec(record);
    // A vanished row cannot be marked; an updated row becomes deleted instead.
    if (r.ResultRowStatus != SQL_ROW_DELETED) {
        r.GridRowStatus = grDeleted;
        showMarker(record);
    }
}

void TOEGrid::ReleaseStatement()
{
    if (m_stmt) m_stmt->Release();
    // The next Prepare prepares the statement again.
    m_prepared = false;
}

SQLHSTMT TOEGrid::StatementHandle()
{
    // The statement is allocated when first asked for.
    allocStatement();
    return m_stmt->Handle();
}

void TOEGrid::topRowChanged()
{
    // Scrolling before the first load, or during one, does not move the window.
    if (!m_opened || m_busy) return;
    // A fetch while scrolling has no window command around it to report a
    // failure; the driver's diagnostic is shown here.
    try {
        adjustWindow();
    } catch (const std::exception& e) {
        if (m_stmt && m_stmt->Error()) m_stmt->Error()->ShowException(e, this);
    }
}

void TOEGrid::adjustWindow()
{
    if (m_busy) return;
    // Calls back into adjustWindow, for example from setTopRow below, return at once.
    FlagGuard busy(m_busy);
    const int f = FixedRows();
    if (m_firstBlock == 0) {
        const bool found = m_stmt->FetchFirst();
        const int fetched = found ? int(m_stmt->RowsFetched()) : 0;
        // The window's M rows only when the first block is full: a result of
        // one block sets its rows once (none changes when they stay as many).
        setRowCount(f + (fetched >= m_blockRows ? m_maxRecords : qMax(fetched, 1)));
        // A new result has no current cell, also when its rows stay as many.
        selectionModel()->clear();
        setTopRow(f);
        m_firstBlock = m_blocks = 1;
        if (found) {
            copyRowset(1, 1, false);
            fillCells(1);
            if (fetched >= m_blockRows) fillDown();
        } else {
            // No rows: one empty row, shown as gone so it is never marked.
            rec(1).ResultRowStatus = SQL_ROW_DELETED;
            clearRows(f, f);
        }
    } else if (TopRow() > m_lastTopRow) {
        fillDown();
    } else if (TopRow() < m_lastTopRow) {
        slideUp();
    }
    m_lastTopRow = TopRow();
    // The current row is kept among the visible rows.
    bringRowIntoView();
}

bool TOEGrid::cellSelectionAllowed()
{
    // Gives false just once after a slide has placed the current row, then true again.
    const bool allowed = m_allowSelect;
    m_allowSelect = true;
    return allowed;
}

// The rows placed here are always allowed: they are not user selections.
void TOEGrid::bringRowIntoView()
{
    if (RowCount() <= FixedRows()) return;
    if (TopRow() > Row()) setRow(TopRow());
    // The current row is clamped between the top and the last visible row.
    const int lastVisible = TopRow() + qMax(1, VisibleRows()) - 1;
    if (lastVisible < Row()) setRow(lastVisible);
}

void TOEGrid::fillDown()
{
    const int f = FixedRows();
    const int lastVisible = TopRow() + VisibleRows() - 1;
    // More blocks are read only while the window is not full.
    if (m_blocks * m_blockRows < m_maxRecords) {
        // t is the 0-based block of the last visible row: with one fixed row and 16 rows a block,
        // row 40 is in block index 2; with one block loaded, two more are read if the window has
        // room.
        const int t = (lastVisible - f) / m_blockRows;
        if (t > m_blocks - 1) {
            const int n = qMin(t - (m_blocks - 1), m_maxRecords / m_blockRows - m_blocks);
            for (int round = 0; round < n; ++round) {
                // The first result row after the loaded blocks: with first block 1 and one block
                // loaded, row 17.
                const int next = (m_firstBlock + m_blocks - 1) * m_blockRows + 1;
                if (!m_stmt->FetchAbsolute(next)) break;
                const int k = m_blocks * m_blockRows + 1;
                copyRowset(k, next, false);
                fillCells(k);
                ++m_blocks;
                // A short block is the result's end: three blocks with 5 rows in the last give 37
                // data rows.
                if (int(m_stmt->RowsFetched()) < m_blockRows) {
                    setRowCount((m_blocks - 1) * m_blockRows + int(m_stmt->RowsFetched()) + f);
                    break;
                }
            }
        }
    }
    slideDown();
}

void TOEGrid::slideDown()
{
    const int f = FixedRows();
    // Once the window holds the result's last block nothing slides further down.
    if (!(m_endBlock == 0 || m_endBlock > m_firstBlock)) return;
    const int visible = VisibleRows();
    const int lastVisible = TopRow() + visible - 1;
    // With 97 rows and a margin of 6, the window slides once the last visible row passes 90.
    if (!(lastVisible > RowCount() - m_margin - 1)) return;
    const int next = (m_firstBlock + m_blocks - 1) * m_blockRows + 1;
    // Nothing after the window: no slide.
    if (!m_stmt->FetchAbsolute(next)) return;
    const int newTop = TopRow() - m_blockRows;
    const int newRow = qMax(newTop, Row() - m_blockRows + visible - 1);
    bool cu = false, cd = false;
    // The window's first block is about to leave, so its marks are written first; each slide asks
    // again.
    writeBlock(1, cu, false, false);
    writeBlock(1, cd, false, true);
    // Reads the next block again, since writing moved the rowset.
    m_stmt->FetchAbsolute(next);
    // Grid rows and records both move up one block.
    moveRows(f + m_blockRows, f, m_maxRecords - m_blockRows);
    std::move(m_records.begin() + m_blockRows, m_records.end(), m_records.begin());
    const int k = m_maxRecords - m_blockRows + 1;
    copyRowset(k, next, false);
    if (int(m_stmt->RowsFetched()) < m_blockRows) {
        // A short block trims the rows and records where the result ends.
        setRowCount(m_maxRecords - (m_blockRows - int(m_stmt->RowsFetched())) + f);
        if (m_endBlock == 0) m_endBlock = m_firstBlock + 1;
    }
    clearRows(gridRow(k), gridRow(m_maxRecords));
    fillCells(k);
    ++m_firstBlock;
    // The top row moves back one block so the same data stays on screen: 60 becomes 44 with 16
    // rows.
    setTopRow(newTop);
    setRow(newRow);
    // The current row set here is not the user's choice.
    m_allowSelect = false;
}

void TOEGrid::slideUp()
{
    const int f = FixedRows();
    // Slides only when earlier blocks exist and the top row is within the margin of the window's
    // start.
    if (!(m_firstBlock > 1 && TopRow() < f + m_margin)) return;
    // The first result row of the block before the window: with first block 3 and 16 rows, row 17.
    const int prev = (m_firstBlock - 2) * m_blockRows + 1;
    if (!m_stmt->FetchAbsolute(prev)) return;
    const int visible = VisibleRows();
    const int newTop = TopRow() + m_blockRows;
    const int newRow = qMin(Row() + m_blockRows - visible + 1, newTop + visible - 1);
    bool cu = false, cd = false;
    // The window's last block leaves, so its marks are written first.
    writeBlock(m_blocks, cu, false, false);
    writeBlock(m_blocks, cd, false, true);
    // A window trimmed at the result's end gets its full row count back.
    if (RowCount() - f < m_maxRecords) setRowCount(m_maxRecords + f);
    m_stmt->FetchAbsolute(prev);
    // Grid rows and records both move down one block, freeing the first block.
    moveRows(f, f + m_blockRows, m_maxRecords - m_blockRows);
    std::move_backward(m_records.begin(), m_records.end() - m_blockRows, m_records.end());
    copyRowset(1, prev, false);
    clearRows(f, gridRow(m_blockRows));
    fillCells(1);
    --m_firstBlock;
    setTopRow(newTop);
    setRow(newRow);
    m_allowSelect = false;
}
