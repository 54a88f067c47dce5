/*
 * Paints one grid column of shared secrets as a fixed mask and leaves every other column to the
 * base grid delegate. paint and sizeHint both read the secret from the grid and pass it through
 * Shown, so the drawn text and the measured width always agree.
 */
#include "TSecretDelegate.h"

#include "TExtendedGrid.h"

#include <QApplication>
#include <QPainter>

TSecretDelegate::TSecretDelegate(TExtendedGrid* grid, int column, const QString& defaultSecret)
    : TGridDelegate(grid), m_grid(grid), m_column(column), m_default(defaultSecret)
{
}

QString TSecretDelegate::Shown(const QString& secret, const QString& defaultSecret)
{
    // An empty cell stays empty, even when the default secret is empty too.
    if (secret.isEmpty()) return {};
    // Always eight marks: the length of a secret is part of what it hides.
    const QString mask(8, QChar(0x2022));
    return secret == defaultSecret ? mask + QStringLiteral(" (default secret: replace it)") : mask;
}

void TSecretDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != m_column) {
        TGridDelegate::paint(p, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The text is cleared so the style draws the background, selection and focus without the raw
    // secret.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    // Model rows leave out the grid's fixed rows, so FixedRows is added to reach the same cell in
    // the grid.
    const QString secret = m_grid->cell(index.column(), index.row() + m_grid->FixedRows());
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    QColor pen = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Red only while the cell is unselected, so the selection's own text colour stays readable.
    if (!selected && secret == m_default) pen = QColor(192, 0, 0);
    p->setPen(pen);
    p->drawText(option.rect.adjusted(2, 1, -2, -1), int(Qt::AlignLeft | Qt::AlignVCenter), Shown(secret, m_default));
    p->restore();
}

QSize TSecretDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize natural = TGridDelegate::sizeHint(option, index);
    if (index.column() != m_column) return natural;
    // Measured as shown: the secret itself must not size the column.
    const QString secret = m_grid->cell(index.column(), index.row() + m_grid->FixedRows());
    // Width is the mask's width plus 6 pixels, so a long secret gives no wider a column than a
    // short one.
    return {option.fontMetrics.horizontalAdvance(Shown(secret, m_default)) + 6, natural.height()};
}
