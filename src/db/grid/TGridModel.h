#pragma once
// The cells of an extended grid: a text and a cell state per cell, data rows
// only (the title row is the header). Rows are moved in place, so sliding the
// window of a bound grid does not disturb the view's scroll position.
#include "TCellState.h"

#include <QAbstractTableModel>
#include <QVector>

class TColumns;

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        TCellState state;
    };

    TGridModel(const TColumns& columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setShape(int rows, int cols);
    void setFixedCols(int n) { m_fixedCols = n; }
    void setEditable(bool on) { m_editable = on; }

    Cell& cell(int col, int row) { return m_rows[row][col]; }
    const Cell& cell(int col, int row) const { return m_rows.at(row).at(col); }
    void changed(int col, int row);
    void rowsChanged(int first, int last);
    // Between the two, changed cells are told to the view once, at the end,
    // as the rows they span.
    void beginBatch() { ++m_batch; }
    void endBatch();
    void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1); }
    // Moves count rows from `from` to `to` (texts and states); rows left behind
    // are cleared.
    void moveRows(int from, int to, int count);
    void clearRow(int row);

private:
    const TColumns& m_columns;
    QVector<QVector<Cell>> m_rows;
    int m_cols = 0;
    int m_fixedCols = 0;
    bool m_editable = true;
    int m_batch = 0;
    int m_batchFirst = -1, m_batchLast = -1;  // rows changed in the batch
};
