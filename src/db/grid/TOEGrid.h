#pragma once
// The bound grid: shows the rows of an SQL statement with "?" parameters in a
// window of at most MaxGridItems rows, loaded and discarded in blocks of
// RowSetSize rows as the user scrolls, so a table of any size is browsed with
// bounded memory. Edited rows are marked with a tick, rows to delete (Delete
// key) with a cross, and marked rows are written back through the statement's
// positioned updates and deletes: on ApplyUpdates / ApplyAll, and for a block
// that scrolls out of the window.
//
// Set-up by a window: setHdbc, setSQL, Columns() (marker column 0 when
// FixedCols > 0, then one column per result column), BindParam for each "?"
// after every setSQL, the four events, then Execute.
#include "TExtendedGrid.h"
#include "THdbc.h"

#include <sql.h>

#include <QPointer>
#include <functional>
#include <vector>

class TKeysetStmt;

class TOEGrid : public TExtendedGrid {
    Q_OBJECT
public:
    // Row status of a record in the window.
    enum TGridRowStatus : quint16 { grNone = 0, grDeleted = 1, grUpdated = 2 };
    struct TRowRecord {
        qint32 AbsRow = 0;            // row number in the result set, 0 none
        quint16 ResultRowStatus = 0;  // the cursor's row status (SQL_ROW_...)
        quint16 GridRowStatus = 0;    // grNone, grDeleted, grUpdated
        // Grid columns whose cells were edited; only they are written. Empty
        // with EveryColumn (MarkRowUpdated): every editable column.
        std::vector<bool> EditedCols;
        bool EveryColumn = false;
        bool edited(int col) const
        {
            return EveryColumn || (col < int(EditedCols.size()) && EditedCols[size_t(col)]);
        }
    };
    using TActionEvent = std::function<bool(TOEGrid* Sender, const QString& DefaultMsg)>;
    using TFailedEvent = std::function<void(TOEGrid* Sender, int Row, quint16 ResultRowStatus,
                                            quint16 GridRowStatus, const QString& DefaultMsg)>;

    explicit TOEGrid(QWidget* parent = nullptr);
    ~TOEGrid() override;

    THdbc* Hdbc() const { return m_hdbc; }
    void setHdbc(THdbc* h);
    QString SQL() const { return m_sql; }
    void setSQL(const QString& sql);  // even the same text: prepared again at next use
    quint16 RowSetSize() const { return m_rowSetSize; }
    void setRowSetSize(quint16 n);
    qint32 MaxGridItems() const { return m_maxGridItems; }
    void setMaxGridItems(qint32 n);

    // Each Execute widens the columns that cut off their first rows or their
    // title (widenColumnsToContents).
    bool FitColumnsToContents = false;

    TActionEvent OnUpdate;
    TActionEvent OnDelete;
    TFailedEvent OnUpdateFailed;
    TFailedEvent OnDeleteFailed;

    bool Prepare();
    bool BindParam(SQLUSMALLINT ParamNo, SQLSMALLINT CType, void* Data, SQLSMALLINT SqlType);
    bool Execute();
    bool ApplyUpdates();
    bool ApplyAll();
    void MarkRowUpdated(int ARow);
    void ReleaseStatement();
    SQLHSTMT StatementHandle();
    TKeysetStmt* Statement() const { return m_stmt; }

    // The window, for windows that look at it and for tests.
    bool Prepared() const { return m_prepared; }
    bool Opened() const { return m_opened; }
    int FirstBlock() const { return m_firstBlock; }
    int Blocks() const { return m_blocks; }
    int EndBlock() const { return m_endBlock; }
    int WorkingRowSetSize() const { return m_blockRows; }
    int WorkingMaxGridItems() const { return m_maxRecords; }
    // Record of grid row ARow (FixedRows on), or nullptr.
    const TRowRecord* Record(int ARow) const;

protected:
    void cellChanged(int col, int row) override;
    void deleteKeyPressed() override;
    void topRowChanged() override;
    // The first selection after the window slid is refused: it was aimed at
    // the rows shown before the slide.
    bool cellSelectionAllowed() override;

private:
    void allocStatement();
    void adjustWindow();
    void fillDown();
    void slideDown();
    void slideUp();
    void bringRowIntoView();
    void copyRowset(int k, int firstRow, bool keepMarks);
    void fillCells(int k);
    void showMarker(int record);
    // Marks the record updated; col is the grid column edited, -1 every one.
    void markUpdated(int record, int col);
    void clearMarks(int fromRecord, int toRecord, quint16 status);
    bool fetchBlock(int block);
    // The result row (from 1) at which window block block starts.
    SQLLEN resultRowOf(int block) const { return SQLLEN(m_firstBlock + block - 2) * m_blockRows + 1; }
    // Per loaded block: it has a row marked for update or delete.
    std::vector<bool> markedBlocks() const;
    // Reads block b again and shows it, keeping its marks.
    void refillBlock(int b);
    // Writes the block's rows marked for update (or delete); true when it had any.
    bool writeBlock(int block, bool& confirmed, bool refetch, bool deletes);
    int gridRow(int record) const { return FixedRows() + record - 1; }
    TRowRecord& rec(int record) { return m_records[size_t(record - 1)]; }

    QPointer<THdbc> m_hdbc;
    QString m_sql;
    quint16 m_rowSetSize = 64;
    qint32 m_maxGridItems = 512;

    TKeysetStmt* m_stmt = nullptr;
    bool m_prepared = false;
    int m_blockRows = 64;     // rows per block (the working RowSetSize)
    int m_maxRecords = 512;   // records in the window (the working MaxGridItems)
    std::vector<TRowRecord> m_records;
    int m_firstBlock = 0;
    int m_blocks = 0;
    int m_endBlock = 0;
    int m_lastTopRow = 0;
    int m_margin = 0;
    bool m_busy = false;
    bool m_opened = false;
    bool m_allowSelect = true;
};
