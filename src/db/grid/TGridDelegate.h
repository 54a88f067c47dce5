#pragma once
// Draws the cells of an extended grid by kind (text with the column's font and
// layout, picture, check box glyph, combo text) and edits text and combo cells
// in place.
#include <QStyledItemDelegate>

class TExtendedGrid;

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(TExtendedGrid* grid);

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // A text cut character by character from the end until, with "..."
    // appended, it fits the width.
    static QString ellipsize(const QString& text, const QFontMetrics& fm, int width);

private:
    TExtendedGrid* m_grid;
};
