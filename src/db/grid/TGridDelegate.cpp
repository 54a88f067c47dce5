/*
 * Draws and edits grid cells by their column's kind, reading columns and cell states from the
 * TExtendedGrid. It turns view rows into grid rows by adding FixedRows. Picture and check box
 * cells are drawn as named pixmaps from TGridPictures; text and combo cells are drawn as text in
 * the column's font, colour, alignment and text mode. Combo columns edit in a combo box, the
 * others in a frameless line edit. Their results go back through chooseComboItem and
 * commitCellText, so the grid's hooks and callbacks fire as for any user action.
 */
#include "TGridDelegate.h"

#include "TExtendedGrid.h"
#include "TGridPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

TGridDelegate::TGridDelegate(TExtendedGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QString TGridDelegate::ellipsize(const QString& text, const QFontMetrics& fm, int width)
{
    // Text that fits is kept whole; otherwise one character at a time is dropped until the rest
    // plus "..." fits. Example: "Customer" too wide but "Cust..." fitting gives "Cust...". A very
    // narrow cell can end at "..." alone.
    if (fm.horizontalAdvance(text) <= width) return text;
    QString t = text;
    while (!t.isEmpty() && fm.horizontalAdvance(t + QStringLiteral("...")) > width) t.chop(1);
    return t + QStringLiteral("...");
}

namespace {
Qt::Alignment alignmentOf(int alignment, int layout)
{
    // Unknown alignment values give left, unknown layouts give vertical centre.
    const Qt::Alignment h = alignment == caCenter ? Qt::AlignHCenter
                            : alignment == caRight ? Qt::AlignRight
                                                   : Qt::AlignLeft;
    const Qt::Alignment v = layout == clTop ? Qt::AlignTop
                            : layout == clBottom ? Qt::AlignBottom
                                                 : Qt::AlignVCenter;
    return h | v;
}

QRect placed(const QRect& cell, const QSize& size, Qt::Alignment a)
{
    // Left-to-right is fixed, so a right-to-left application does not mirror the column alignment.
    return QStyle::alignedRect(Qt::LeftToRight, a, size, cell);
}
}  // namespace

void TGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int col = index.column();
    const int row = index.row() + m_grid->FixedRows();
    const TColumn& c = m_grid->Columns().at(col);
    const TCellState st = m_grid->cellState(col, row);

    // Background and selection as the style draws them, without the text.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);

    // Content is inset 2 pixels at the sides and 1 at top and bottom.
    const QRect r = option.rect.adjusted(2, 1, -2, -1);
    const Qt::Alignment align = alignmentOf(c.Alignment, c.Layout);
    // Font and pen change below; restore gives the painter back unchanged.
    p->save();
    switch (c.Kind) {
    case ckPicture: {
        // An Index outside Pictures draws no picture.
        if (st.Index >= 0 && st.Index < c.Pictures.size()) {
            const QPixmap pm = TGridPictures::get(c.Pictures.at(st.Index).Display);
            if (!pm.isNull()) p->drawPixmap(placed(r, pm.size(), align), pm);
        }
        break;
    }
    case ckCheckBox: {
        // Any state other than checked or unchecked, such as grayed, draws CHECKNEUTRAL.
        const char* name = st.State == cbChecked     ? "CHECKON"
                           : st.State == cbUnchecked ? "CHECKOFF"
                                                     : "CHECKNEUTRAL";
        const QPixmap pm = TGridPictures::get(QLatin1String(name));
        p->drawPixmap(placed(r, pm.size(), align), pm);
        break;
    }
    default: {
        // Combo cells show their state's text rather than the cell text.
        const QString text = c.Kind == ckComboBox ? st.comboText(c) : m_grid->cell(col, row);
        const QFont f = c.Font.toFont(opt.font);
        p->setFont(f);
        const bool selected = opt.state & QStyle::State_Selected;
        // Selected cells use the palette's highlighted text colour; other cells use the column
        // colour, else the palette's text colour.
        p->setPen(selected ? opt.palette.color(QPalette::HighlightedText)
                           : c.Font.toColor(opt.palette.color(QPalette::Text)));
        const QFontMetrics fm(f);
        if (c.TextMode == tmWordWrap)
            p->drawText(r, int(align) | Qt::TextWordWrap, text);
        else if (c.TextMode == tmEllipsis)
            p->drawText(r, int(align), ellipsize(text, fm, r.width()));
        else
            p->drawText(r, int(align), text);
        break;
    }
    }
    p->restore();
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& opt,
                                     const QModelIndex& index) const
{
    const TColumn& c = m_grid->Columns().at(index.column());
    if (c.Kind == ckComboBox) {
        auto* box = new QComboBox(parent);
        // Typing is allowed only in free text columns.
        box->setEditable(c.FreeText);
        // Items are added in order, so the box index equals the Items index, which setModelData
        // relies on.
        for (const TValuePair& pair : c.Items) box->addItem(pair.Display);
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const int col = index.column();
    const int row = index.row() + m_grid->FixedRows();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const TCellState st = m_grid->cellState(col, row);
        // Index -1 leaves no entry chosen; a free text value then shows as the edit text.
        box->setCurrentIndex(st.Index);
        if (st.Index < 0 && box->isEditable()) box->setEditText(st.Value);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(m_grid->cell(col, row));
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const int col = index.column();
    const int row = index.row() + m_grid->FixedRows();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const TColumn& c = m_grid->Columns().at(col);
        int i = box->currentIndex();
        // Free text typed over an entry's display text is that text, not the entry.
        if (box->isEditable() && (i < 0 || i >= c.Items.size() ||
                                  c.Items.at(i).Display != box->currentText()))
            i = -1;
        // With index -1, chooseComboItem keeps the text only for a free text column; otherwise
        // nothing changes.
        m_grid->chooseComboItem(col, row, i, box->currentText());
        return;
    }
    // The line edit's text goes through commitCellText, which ignores an unchanged text.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) m_grid->commitCellText(col, row, edit->text());
}
