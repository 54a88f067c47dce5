/*
 * Small helpers shared by the tabs: buttons that Enter ignores, a row of sort buttons that each
 * report their own order column, a right-click popup hookup, and a row delete carried out through
 * the grid's own key handling.
 */
#include "TTabControls.h"

#include "TOEGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

QPushButton* TTabControls::button(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    if (name) b->setObjectName(QLatin1String(name));
    // autoDefault off: Enter in the tab does not press this button.
    b->setAutoDefault(false);
    return b;
}

QList<QPushButton*> TTabControls::addSortButtons(QHBoxLayout* row, QWidget* parent,
                                                 const QList<QPair<QString, QString>>& orders,
                                                 const std::function<void(const QString&)>& sort)
{
    QList<QPushButton*> buttons;
    for (const auto& o : orders) {
        QPushButton* b = button(o.first, parent);
        // Each lambda keeps its own copies of sort and the column; with parent as context, the
        // connection ends when the parent is destroyed.
        QObject::connect(b, &QPushButton::clicked, parent, [sort, column = o.second] { sort(column); });
        row->addWidget(b);
        buttons << b;
    }
    row->addStretch();
    return buttons;
}

void TTabControls::usePopup(QWidget* tab, QMenu* menu)
{
    tab->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the context, so the hookup ends with the menu; pos is in tab coordinates and is
    // mapped to the screen.
    QObject::connect(tab, &QWidget::customContextMenuRequested, menu,
                     [tab, menu](const QPoint& pos) { menu->popup(tab->mapToGlobal(pos)); });
}

// The first row below the fixed rows is passed as both bounds of the clear.
void TTabControls::blankFirstRow(TOEGrid* grid) { grid->clearRows(grid->FixedRows(), grid->FixedRows()); }

void TTabControls::deleteCurrentRow(TOEGrid* grid)
{
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(grid, &del);
    // Order matters: the key marks the row, ApplyAll posts the marks, and only then is the grid
    // blanked and read again.
    grid->ApplyAll();
    blankFirstRow(grid);
    grid->Execute();
}
