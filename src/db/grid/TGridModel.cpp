/*
 * Keeps the grid's cells as rows of Cell values and answers the view from the column list, which
 * is held by reference and needs an entry for each column of the shape. Code writes a cell through
 * cell(), then tells the view through changed() or rowsChanged(). Between beginBatch() and
 * endBatch() those reports merge into one row range. moveRows() shifts whole rows inside the
 * vector rather than resetting the model.
 */
#include "TGridModel.h"

#include "TColumn.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

TGridModel::TGridModel(const TColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TColumn& col = m_columns.at(index.column());
    const Cell& c = cell(index.column(), index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Picture and check box cells give no display text; only combo and text cells do.
        if (col.Kind == ckComboBox) return c.state.comboText(col);
        if (col.Kind == ckText) return c.text;
        return {};
    case Qt::EditRole:
        // Editing a combo cell works on its stored value, not on the text it shows.
        if (col.Kind == ckComboBox) return c.state.Value;
        return c.text;
    case Qt::BackgroundRole:
        // Fixed columns are drawn with the palette's button brush.
        if (index.column() < m_fixedCols) return QGuiApplication::palette().brush(QPalette::Button);
        return {};
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal) return {};
    const TColumn& col = m_columns.at(section);
    if (role == Qt::DisplayRole) return col.Title;
    if (role == Qt::FontRole) return col.TitleFont.toFont(QGuiApplication::font());
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment h = col.TitleAlignment == caCenter ? Qt::AlignHCenter
                                : col.TitleAlignment == caRight ? Qt::AlignRight
                                                                : Qt::AlignLeft;
        const Qt::Alignment v = col.TitleLayout == clTop      ? Qt::AlignTop
                                : col.TitleLayout == clBottom ? Qt::AlignBottom
                                                              : Qt::AlignVCenter;
        // Any other alignment falls back to left, any other layout to vertical centre; for example
        // caCenter with clTop gives AlignHCenter | AlignTop.
        return int(h | v);
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // Fixed columns are enabled but can be neither selected nor edited.
    if (index.column() < m_fixedCols) return f;
    f |= Qt::ItemIsSelectable;
    const TColumn& col = m_columns.at(index.column());
    // A cell is editable only when the whole model, its column and its kind (text or combo) all
    // allow it.
    if (m_editable && col.Editable && (col.Kind == ckText || col.Kind == ckComboBox))
        f |= Qt::ItemIsEditable;
    return f;
}

void TGridModel::setShape(int rows, int cols)
{
    rows = qMax(0, rows);
    cols = qMax(0, cols);
    // An unchanged shape emits nothing; otherwise a full reset, keeping the cells in the
    // overlapping part.
    if (rows == m_rows.size() && cols == m_cols) return;
    beginResetModel();
    m_cols = cols;
    m_rows.resize(rows);
    for (auto& r : m_rows) r.resize(cols);
    endResetModel();
}

void TGridModel::changed(int col, int row)
{
    // Inside a batch only the row span is kept; changes to rows 7, 3 and 5 leave first 3 and last
    // 7.
    if (m_batch > 0) {
        m_batchFirst = m_batchFirst < 0 ? row : qMin(m_batchFirst, row);
        m_batchLast = qMax(m_batchLast, row);
        return;
    }
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

void TGridModel::endBatch()
{
    // Nested batches report only when the outermost one ends.
    if (m_batch > 0 && --m_batch > 0) return;
    const int first = m_batchFirst, last = m_batchLast;
    m_batchFirst = m_batchLast = -1;
    if (first >= 0) rowsChanged(first, last);
}

void TGridModel::rowsChanged(int first, int last)
{
    if (m_rows.isEmpty() || m_cols == 0) return;
    // The range is clamped to existing rows: with 10 rows, -2..15 becomes 0..9.
    first = qBound(0, first, int(m_rows.size()) - 1);
    last = qBound(0, last, int(m_rows.size()) - 1);
    if (first <= last) emit dataChanged(index(first, 0), index(last, m_cols - 1));
}

void TGridModel::clearRow(int row)
{
    // The row must exist; nothing checks it.
    for (Cell& c : m_rows[row]) c = Cell();
}

void TGridModel::moveRows(int from, int to, int count)
{
    const int n = int(m_rows.size());
    if (count <= 0 || from == to) return;
    if (from < to) {
        // Moving down copies from the last row backwards so no source row is overwritten before it
        // is read; from 0 to 16 with count 48 in 64 rows fills rows 16..63 from 0..47.
        for (int i = count - 1; i >= 0; --i)
            if (to + i < n && from + i < n) m_rows[to + i] = m_rows[from + i];
        // Then clears the source rows the destination did not cover, rows 0..15 in that example.
        for (int r = from; r < qMin(to, from + count); ++r) clearRow(r);
    } else {
        for (int i = 0; i < count; ++i)
            if (from + i < n) m_rows[to + i] = m_rows[from + i];
        // Moving up from 16 to 0 with count 48 fills rows 0..47 and clears rows 48..63.
        for (int r = qMax(to + count, from); r < qMin(n, from + count); ++r) clearRow(r);
    }
    // Every row is reported as changed rather than reset, so the view keeps its place.
    rowsChanged(0, n - 1);
}
