/*
 * Puts a described string grid on a QTableView. TGridModel holds the texts and states of the data
 * rows, and the horizontal header shows the title row. Public row numbers are grid rows, turned
 * into model rows by subtracting FixedRows. applyColumns pushes the column list's widths and
 * titles to the view, caching what it last applied so that unchanged sections are left alone.
 * Every user action on a cell (edit, space bar, click, combo choice) ends in commitCellText,
 * toggleCheckBox or chooseComboItem. Each of these marks the model cell, calls the cellChanged
 * hook, then fires any callback.
 */
#include "TExtendedGrid.h"

#include "TGridDelegate.h"
#include "TGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

TExtendedGrid::TExtendedGrid(QWidget* parent) : QTableView(parent)
{
    // The model is parented to the grid and so is deleted with it.
    m_model = new TGridModel(m_columns, this);
    setModel(m_model);
    setItemDelegate(new TGridDelegate(this));
    // Per-item scrolling makes the vertical scroll bar's value a row count, which TopRow and
    // setTopRow turn into grid rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    verticalHeader()->hide();
    // Every row has DefaultRowHeight, which VisibleRows relies on to count the rows that fit.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    m_model->setFixedCols(m_fixedCols);
    // One column for the default FixedCols of 1.
    m_model->setShape(0, 1);  // the fixed column; the column list and the data add the rest
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    // A model reset lays the header out anew, so every cached width and title look is forgotten
    // and the next applyColumns sets them all again.
    const auto forget = [this] {
        m_applied.assign(m_applied.size(), kNotApplied);
        m_headerLook.clear();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, forget);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical) {
        // A section resized by the user no longer shows its column's Width; clearing its entry
        // lets the next applyColumns restore that Width.
        if (logical >= 0 && size_t(logical) < m_applied.size()) m_applied[size_t(logical)] = kNotApplied;
    });
}

TExtendedGrid::~TExtendedGrid() = default;

TExtendedGrid::CellBatch::CellBatch(TExtendedGrid& g) : m_model(g.m_model) { m_model->beginBatch(); }
TExtendedGrid::CellBatch::~CellBatch() { m_model->endBatch(); }

void TExtendedGrid::applyColumns()
{
    // Every described column is a grid column.
    if (ColCount() < m_columns.count()) m_model->setShape(m_model->rowCount(), m_columns.count());
    // Sections keep the widths applied last until the header is reset with
    // the model or the user resizes one; setting them again would lay the
    // header out again each time.
    m_applied.resize(ColCount(), kNotApplied);
    for (int c = 0; c < ColCount(); ++c) {
        const TColumn& col = m_columns.at(c);
        if (m_applied[size_t(c)] == col.Width) continue;
        setColumnWidth(c, col.Width);
        // A width of 0 or less hides the section instead of drawing a zero-width column.
        setColumnHidden(c, col.Width <= 0);
        // Recorded after setColumnWidth, whose sectionResized signal has just cleared this entry.
        m_applied[size_t(c)] = col.Width;
    }
    // The header reads its titles again only when one of them looks different.
    std::vector<TitleLook> look;
    look.reserve(size_t(ColCount()));
    for (int c = 0; c < ColCount(); ++c) {
        const TColumn& col = m_columns.at(c);
        const TFontRecord& f = col.TitleFont;
        // The 11 values are seven title layout numbers, then Height, Pitch and Size, then the
        // style flags packed as bits (bold 1, italic 2, underline 4, strike out 8). Example: bold
        // and underline give 5.
        look.push_back({col.Title, f.Color, f.Name,
                        {col.TitleTextMode, col.TitleAlignment, col.TitleLayout, col.TitleBevelInner,
                         col.TitleBevelOuter, col.TitleBorderWidth, col.TitleBevelWidth, f.Height, f.Pitch, f.Size,
                         int(f.Bold) | int(f.Italic) << 1 | int(f.Underline) << 2 | int(f.StrikeOut) << 3}});
    }
    if (look != m_headerLook) {
        m_headerLook = std::move(look);
        m_model->headerChanged();
    }
    // The delegate reads kind, font and alignment at paint time, so a repaint shows column changes
    // that carry no model signal.
    viewport()->update();
}

bool TExtendedGrid::widenColumnsToContents(int maxWidth)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Only the first FittedRows (200) rows are measured, which bounds the cost on large grids.
    const int rows = qMin(m_model->rowCount(), FittedRows);
    bool changed = false;
    for (int c = m_fixedCols; c < ColCount() && c < m_columns.count(); ++c) {
        TColumn& col = m_columns[c];
        // Hidden columns and columns already at maxWidth are left alone.
        if (col.Width <= 0 || col.Width >= maxWidth) continue;
        int need = horizontalHeader()->sectionSizeHint(c);
        QAbstractItemDelegate* delegate = itemDelegateForColumn(c) ? itemDelegateForColumn(c) : itemDelegate();
        // Measuring stops once need reaches maxWidth, since the result is capped there anyway.
        // Example: Width 64, header hint 90, widest cell 120, maxWidth 360 gives a Width of 120.
        for (int r = 0; r < rows && need < maxWidth; ++r)
            need = qMax(need, delegate->sizeHint(option, m_model->index(r, c)).width());
        if (need <= col.Width) continue;
        col.Width = qMin(need, maxWidth);
        changed = true;
    }
    // The new Widths differ from the cached ones, so applyColumns resizes those sections.
    if (changed) applyColumns();
    return changed;
}

void TExtendedGrid::setFixedRows(int n)
{
    // Only the header can be a title row, so n is bounded to 0 or 1. Example: 3 becomes 1.
    m_fixedRows = qBound(0, n, 1);
    horizontalHeader()->setVisible(m_fixedRows == 1);
}

void TExtendedGrid::setFixedCols(int n)
{
    m_fixedCols = qMax(0, n);
    m_model->setFixedCols(m_fixedCols);
    viewport()->update();
}

int TExtendedGrid::RowCount() const { return m_fixedRows + m_model->rowCount(); }

void TExtendedGrid::setRowCount(int n)
{
    // The top row is kept where possible. Example: top 50, n 20, FixedRows 1 gives 19 model rows
    // and top row 19.
    const int top = TopRow();
    // n counts the title row; the model gets the rest, never fewer than 0.
    m_model->setShape(qMax(0, n - m_fixedRows), m_model->columnCount());
    // New sections get their widths and hidden state here.
    applyColumns();
    setTopRow(qMin(top, qMax(m_fixedRows, RowCount() - 1)));
}

int TExtendedGrid::ColCount() const { return m_model->columnCount(); }

void TExtendedGrid::setColCount(int n)
{
    m_model->setShape(m_model->rowCount(), n);
    applyColumns();
}

void TExtendedGrid::setDefaultRowHeight(int h)
{
    m_defaultRowHeight = h;
    verticalHeader()->setDefaultSectionSize(h);
}

int TExtendedGrid::TopRow() const { return m_fixedRows + verticalScrollBar()->value(); }

void TExtendedGrid::setTopRow(int row)
{
    // QScrollBar keeps the value within its range, so rows past the end land on the last scroll
    // position.
    verticalScrollBar()->setValue(row - m_fixedRows);
}

int TExtendedGrid::Row() const
{
    const QModelIndex i = currentIndex();
    // With no current cell, the first data row is reported.
    return i.isValid() ? i.row() + m_fixedRows : m_fixedRows;
}

void TExtendedGrid::setRow(int row)
{
    const int r = row - m_fixedRows;
    // The title row and rows past the end are ignored.
    if (r < 0 || r >= m_model->rowCount()) return;
    // The current column is kept, else the first non-fixed column, bounded into the grid.
    int c = currentIndex().isValid() ? currentIndex().column() : m_fixedCols;
    c = qBound(0, c, qMax(0, ColCount() - 1));
    selectionModel()->setCurrentIndex(m_model->index(r, c), QItemSelectionModel::ClearAndSelect);
}

int TExtendedGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : m_fixedCols;
}

void TExtendedGrid::setCol(int col)
{
    const int r = currentIndex().isValid() ? currentIndex().row() : 0;
    // Ignored for a column out of range or when there are no data rows; with no current cell the
    // first data row is taken.
    if (col < 0 || col >= ColCount() || m_model->rowCount() == 0) return;
    selectionModel()->setCurrentIndex(m_model->index(r, col), QItemSelectionModel::ClearAndSelect);
}

int TExtendedGrid::VisibleRows() const
{
    // Rows are taken to have DefaultRowHeight, with at least one row fitting. Example: a 200 pixel
    // viewport at 19 pixels fits 10 rows, but only 4 are counted when 4 remain from TopRow.
    const int h = qMax(1, m_defaultRowHeight);
    const int fit = qMax(1, viewport()->height() / h);
    return qMax(0, qMin(fit, RowCount() - TopRow()));
}

void TExtendedGrid::setEditingAllowed(bool on)
{
    m_editingAllowed = on;
    m_model->setEditable(on);
}

bool TExtendedGrid::isDataCell(int col, int row) const
{
    // Columns are checked against the grid, not the column list, so a data cell may lie in an
    // undescribed column.
    return col >= 0 && col < ColCount() && row >= m_fixedRows && row < RowCount();
}

QString TExtendedGrid::cell(int col, int row) const
{
    // Title cells read the column titles; a column past the list's end gives the default column's
    // empty title.
    if (row < m_fixedRows) return m_columns.at(col).Title;
    return isDataCell(col, row) ? m_model->cell(col, row - m_fixedRows).text : QString();
}

void TExtendedGrid::setCell(int col, int row, const QString& text)
{
    if (row < m_fixedRows) {
        // operator[] grows the column list to reach col before the header reads the titles again.
        m_columns[col].Title = text;
        m_model->headerChanged();
        return;
    }
    if (!isDataCell(col, row)) return;
    m_model->cell(col, row - m_fixedRows).text = text;
    m_model->changed(col, row - m_fixedRows);
}

TCellState TExtendedGrid::cellState(int col, int row) const
{
    return isDataCell(col, row) ? m_model->cell(col, row - m_fixedRows).state : TCellState();
}

void TExtendedGrid::setCellState(int col, int row, const TCellState& st)
{
    if (!isDataCell(col, row)) return;
    m_model->cell(col, row - m_fixedRows).state = st;
    m_model->changed(col, row - m_fixedRows);
}

void TExtendedGrid::setCellValue(int col, int row, const QString& value)
{
    if (!isDataCell(col, row)) return;
    const TColumn& c = m_columns.at(col);
    TGridModel::Cell& cell = m_model->cell(col, row - m_fixedRows);
    // Text cells take the value as text. Other kinds set their state, and only combo cells cache
    // the text they show; pictures and check boxes are drawn from state.
    if (c.Kind == ckText) {
        cell.text = value;
    } else {
        cell.state.assign(c, value);
        cell.text = c.Kind == ckComboBox ? cell.state.comboText(c) : QString();
    }
    m_model->changed(col, row - m_fixedRows);
}

QString TExtendedGrid::cellContent(int col, int row) const
{
    if (!isDataCell(col, row)) return {};
    const TGridModel::Cell& cell = m_model->cell(col, row - m_fixedRows);
    // The reverse of setCellValue: the text for text cells, the mapped Value otherwise.
    return m_columns.at(col).Kind == ckText ? cell.text : cell.state.Value;
}

void TExtendedGrid::moveRows(int from, int to, int count)
{
    // Grid rows are turned into model rows.
    m_model->moveRows(from - m_fixedRows, to - m_fixedRows, count);
}

void TExtendedGrid::clearRows(int first, int last)
{
    // Starts below the title row and stops at the last row.
    for (int r = qMax(first, m_fixedRows); r <= last && r < RowCount(); ++r)
        m_model->clearRow(r - m_fixedRows);
    m_model->rowsChanged(first - m_fixedRows, last - m_fixedRows);
}

void TExtendedGrid::commitCellText(int col, int row, const QString& text)
{
    if (!isDataCell(col, row)) return;
    TGridModel::Cell& cell = m_model->cell(col, row - m_fixedRows);
    if (cell.text == text) return;  // only a changed text marks the row
    cell.text = text;
    m_model->changed(col, row - m_fixedRows);
    // The hook runs after the model holds the new text, so it reads the new value.
    cellChanged(col, row);
}

bool TExtendedGrid::toggleCheckBox(int col, int row)
{
    const TColumn& c = m_columns.at(col);
    // Fixed columns, other kinds, read-only columns and a grid with editing off refuse the toggle.
    if (!isDataCell(col, row) || col < m_fixedCols || c.Kind != ckCheckBox || !c.Editable ||
        !m_editingAllowed)
        return false;
    TGridModel::Cell& cell = m_model->cell(col, row - m_fixedRows);
    // A grayed cell stays as it is and reports no change.
    if (!cell.state.toggle(c)) return false;
    m_model->changed(col, row - m_fixedRows);
    cellChanged(col, row);
    if (OnCheckBoxChanged)
        OnCheckBoxChanged(this, col, row, TCheckBoxState(cell.state.State), cell.state.Value);
    return true;
}

void TExtendedGrid::chooseComboItem(int col, int row, int index, const QString& freeText)
{
    const TColumn& c = m_columns.at(col);
    if (!isDataCell(col, row) || c.Kind != ckComboBox) return;
    TGridModel::Cell& cell = m_model->cell(col, row - m_fixedRows);
    // A copy is changed so the comparison below still sees the old state.
    TCellState st = cell.state;
    if (index >= 0 && index < c.Items.size()) {
        st.Index = index;
        st.Value = c.Items.at(index).Value;
    } else if (c.FreeText) {
        st.Index = -1;
        st.Value = freeText;
    } else {
        return;
    }
    // A drop-down closed without a new choice changes nothing.
    if (st.Index == cell.state.Index && st.Value == cell.state.Value) return;
    cell.state = st;
    // The shown text is cached as setCellValue does for combo cells.
    cell.text = st.comboText(c);
    m_model->changed(col, row - m_fixedRows);
    cellChanged(col, row);
    if (OnComboBoxChanged) OnComboBoxChanged(this, col, row, st.Index, st.Value);
}

void TExtendedGrid::keyPressEvent(QKeyEvent* e)
{
    // Keys are taken only when no editor is open, so Delete and space in an editor stay with it.
    if (state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
            deleteKeyPressed();
            e->accept();
            return;
        }
        // Space toggles a check box cell instead of starting an editor, which the AnyKeyPressed
        // trigger would otherwise do.
        if (e->key() == Qt::Key_Space && m_columns.at(Col()).Kind == ckCheckBox) {
            toggleCheckBox(Col(), Row());
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void TExtendedGrid::mousePressEvent(QMouseEvent* e)
{
    m_pressed = indexAt(e->position().toPoint());
    // A click on another cell that cellSelectionAllowed refuses is swallowed. m_pressed is
    // cleared, so the release toggles nothing.
    if (m_pressed.isValid() && m_pressed != currentIndex() && !cellSelectionAllowed()) {
        m_pressed = QModelIndex();
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

QModelIndex TExtendedGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Keyboard moves that cellSelectionAllowed refuses likewise leave the current cell where it
    // is.
    if (next.isValid() && next != currentIndex() && !cellSelectionAllowed()) return currentIndex();
    return next;
}

void TExtendedGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    QTableView::mouseReleaseEvent(e);
    // A left click toggles only when press and release hit the same check box cell; the model row
    // becomes a grid row by adding FixedRows.
    if (e->button() == Qt::LeftButton && i.isValid() && i == m_pressed &&
        m_columns.at(i.column()).Kind == ckCheckBox)
        toggleCheckBox(i.column(), i.row() + m_fixedRows);
    m_pressed = QModelIndex();
}

// Scroll bar changes reach the topRowChanged hook.
void TExtendedGrid::onScrolled() { topRowChanged(); }
