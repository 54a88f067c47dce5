#pragma once
// What the tabs of the users window build and do alike: their buttons, sort
// button rows, popup menus, and the delete of a grid's current row.
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QWidget;
class TOEGrid;

class TTabControls {
public:
    // A button that Enter in the tab does not press.
    static QPushButton* button(const QString& caption, QWidget* parent, const char* name = nullptr);
    // One button per (caption, order column), each calling sort with its column;
    // returned in order, already in the row, which ends in a stretch.
    static QList<QPushButton*> addSortButtons(QHBoxLayout* row, QWidget* parent,
                                              const QList<QPair<QString, QString>>& orders,
                                              const std::function<void(const QString&)>& sort);
    // The tab's popup menu on a right click.
    static void usePopup(QWidget* tab, QMenu* menu);
    static void blankFirstRow(TOEGrid* grid);
    // As the user would: the Delete key marks the current row, the marks are
    // posted, and the grid is read again. Failures raise.
    static void deleteCurrentRow(TOEGrid* grid);
};
