#pragma once
// A string grid described by a column list: each column has its title, width,
// fonts and layout, an editable flag and a cell kind (text, picture, check box
// or combo box with its value map). Row numbers are grid rows: the title row
// is row 0 when FixedRows is 1, data rows follow. Fixed columns are the first
// FixedCols columns, drawn like buttons and never selected or edited.
#include "TCellState.h"
#include "TColumn.h"

#include <QTableView>
#include <array>
#include <functional>
#include <vector>

class TGridModel;

class TExtendedGrid : public QTableView {
    Q_OBJECT
public:
    explicit TExtendedGrid(QWidget* parent = nullptr);
    ~TExtendedGrid() override;

    // Column list; call applyColumns() after changing it.
    TColumns& Columns() { return m_columns; }
    const TColumns& Columns() const { return m_columns; }
    void applyColumns();
    // Widens each shown column (fixed ones aside) whose title or cells of the
    // first rows need more room, up to maxWidth pixels; never narrows one, so
    // the window's and the user's widths stay. Returns whether one changed.
    static constexpr int MaxFittedWidth = 360;
    static constexpr int FittedRows = 200;
    bool widenColumnsToContents(int maxWidth = MaxFittedWidth);

    // Geometry in grid rows and columns (fixed ones included).
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);  // 0 or 1: the title row is the view's header
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int n);
    int RowCount() const;
    void setRowCount(int n);
    int ColCount() const;
    void setColCount(int n);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int h);
    int TopRow() const;
    void setTopRow(int row);
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);
    int VisibleRows() const;  // whole data rows visible from TopRow on
    // The grid lets the user edit cells (of Editable columns).
    bool EditingAllowed() const { return m_editingAllowed; }
    void setEditingAllowed(bool on);

    // Cells.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    TCellState cellState(int col, int row) const;
    void setCellState(int col, int row, const TCellState& st);
    // Puts a stored value into a cell by its kind: text cells take it as text,
    // the other kinds as their value.
    void setCellValue(int col, int row, const QString& value);
    // A cell's content for writing back: the text, or the state's Value.
    QString cellContent(int col, int row) const;
    // Moves count grid rows (texts and states of every column) from `from` to
    // `to`; rows left behind are cleared.
    void moveRows(int from, int to, int count);
    void clearRows(int first, int last);

    // What the user can do to a cell, also callable directly.
    void commitCellText(int col, int row, const QString& text);  // in-place editor
    bool toggleCheckBox(int col, int row);  // space bar, or a click
    void chooseComboItem(int col, int row, int index, const QString& freeText = {});

    std::function<void(TExtendedGrid*, int ACol, int ARow, TCheckBoxState CheckState,
                       const QString& CheckValue)>
        OnCheckBoxChanged;
    std::function<void(TExtendedGrid*, int ACol, int ARow, int ComboIndex, const QString& ComboValue)>
        OnComboBoxChanged;

protected:
    // Hooks for a bound grid: a cell's value changed by the user, the Delete
    // key, and a change of the top row.
    virtual void cellChanged(int col, int row) {}
    virtual void deleteKeyPressed() {}
    virtual void topRowChanged() {}

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // A cell selection by the user (mouse or keys) that would move the current
    // cell asks this first; false leaves the current cell where it is.
    virtual bool cellSelectionAllowed() { return true; }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

    TGridModel* gridModel() const { return m_model; }
    // For its life, cells set are told to the view once, as the rows they span.
    class CellBatch {
    public:
        explicit CellBatch(TExtendedGrid& g);
        ~CellBatch();
        CellBatch(const CellBatch&) = delete;
        CellBatch& operator=(const CellBatch&) = delete;

    private:
        TGridModel* m_model;
    };
    bool isDataCell(int col, int row) const;

private:
    void onScrolled();

    static constexpr int kNotApplied = -1000000;
    TColumns m_columns;
    TGridModel* m_model;
    std::vector<int> m_applied;  // per grid column: the Width its section shows
    // A title as the header shows it.
    struct TitleLook {
        QString title, color, face;
        std::array<int, 11> values;
        bool operator==(const TitleLook& o) const
        {
            return values == o.values && title == o.title && color == o.color && face == o.face;
        }
        bool operator!=(const TitleLook& o) const { return !(*this == o); }
    };
    std::vector<TitleLook> m_headerLook;  // the titles the header shows
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_defaultRowHeight = 19;
    bool m_editingAllowed = true;
    QModelIndex m_pressed;
};
