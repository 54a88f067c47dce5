#pragma once
// The "Group Attributes" tab: the attribute groups and the attribute rows of
// the selected one.
#include <QWidget>

class QMenu;
class QPushButton;
class TForm6;
class TOEGrid;
class TRadOEDM;

class TGroupTab : public QWidget {
    Q_OBJECT
public:
    enum { GroupIdCol = 0, GroupNameCol = 1 };
    enum { AttributeCol = 1, ValueCol = 2, OrderCol = 3, RequiredCol = 4, RowGroupCol = 5 };

    TGroupTab(TForm6& form, TRadOEDM& dm, QWidget* parent = nullptr);

    TOEGrid* GroupList;
    TOEGrid* GroupDTGrid;
    QPushButton* AddAttributeButton;
    QPushButton* DeleteAttributeButton;
    QMenu* PopupMenu1;

    // The selected group, bound to the rows grid's statement.
    qint16 GroupParam = 0;
    bool HasGroup = false;

    void Open();
    void Reopen();

    // A row of the group list became current (also row 1 when the tab shows).
    void SelectGroup(int row);
    // The tab became active: the first group's rows, read anew.
    void ShowFirstGroup();
    void AddGroupClick();
    void DeleteGroupClick();
    void DeleteAttributeClick();
    void UpdateGroupClick();
    void RefreshGroupClick();
    void UpdateRowsClick();
    void RefreshRowsClick();
    void SortGroupsClick(const char* sql);
    void SortRowsClick(const QString& orderColumn);
    // Refreshes the rows grid (after a row was added elsewhere).
    void RefreshRows();

private:
    bool setGroupFrom(int row);
    void post(TOEGrid* grid, bool all);

    TForm6& m_form;
    TRadOEDM& m_dm;
    int m_lastRow = 0;
};
