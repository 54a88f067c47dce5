/*
 * Shows the attribute groups in GroupList and the selected group's rows in GroupDTGrid, both on
 * the RADIUS connection. The rows grid's statement has its one parameter bound to GroupParam, so
 * choosing a group means setting GroupParam and executing the grid again. m_lastRow remembers
 * which list row that was done for, and every re-read or re-sort of the list resets it. Groups are
 * created and deleted through TAttributeGroups, and attribute rows are added through the owning
 * TForm6's picker.
 */
#include "TGroupTab.h"

#include "Dialogs.h"
#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "TAttributeGroups.h"
#include "TForm6.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TTabControls.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace S = RadiusSchema;

using T = TTabControls;

TGroupTab::TGroupTab(TForm6& form, TRadOEDM& dm, QWidget* parent) : QWidget(parent), m_form(form), m_dm(dm)
{
    setObjectName(QStringLiteral("GroupTab"));
    GroupList = new TOEGrid(this);
    GroupList->setObjectName(QStringLiteral("GroupList"));
    GroupList->setFixedCols(0);
    GroupList->Columns()[GroupIdCol] = TColumn::text(QStringLiteral("ID"), 50);
    GroupList->Columns()[GroupNameCol] = TColumn::text(QStringLiteral("Group Name"), 160, true);
    GroupList->applyColumns();
    GroupList->setHdbc(dm.Hdbc1);
    // The model index counts from the first data row; adding FixedRows gives the grid row that
    // cell() expects.
    connect(GroupList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid()) SelectGroup(cur.row() + GroupList->FixedRows());
    });

    GroupDTGrid = new TOEGrid(this);
    GroupDTGrid->setObjectName(QStringLiteral("GroupDTGrid"));
    TColumns& cols = GroupDTGrid->Columns();
    cols[0] = TColumn::marker();
    cols[AttributeCol] = TColumn::text(QStringLiteral("Attribute"), 160);
    cols[ValueCol] = TColumn::text(QStringLiteral("Value"), 150, true);
    cols[OrderCol] = TColumn::text(QStringLiteral("Order"), 45, true);
    cols[RequiredCol] = TColumn::combo(QStringLiteral("Required"), 60,
                                       {{QStringLiteral("1"), QStringLiteral("1")}, {QStringLiteral("0"), QStringLiteral("0")}});
    cols[RowGroupCol] = TColumn::text(QStringLiteral("ID"), 0);
    GroupDTGrid->applyColumns();
    GroupDTGrid->FitColumnsToContents = true;
    GroupDTGrid->setHdbc(dm.Hdbc1);
    // A failed update shows its message in an error box.
    GroupDTGrid->OnUpdateFailed = [this](TOEGrid*, int, quint16, quint16, const QString& msg) {
        Dialogs::instance().messageBox(this, msg, QStringLiteral("Error"), Dialogs::Error, Dialogs::OkOnly);
    };

    AddAttributeButton = T::button(QStringLiteral("Add Attribute"), this);
    DeleteAttributeButton = T::button(QStringLiteral("Delete Attribute"), this);
    connect(AddAttributeButton, &QPushButton::clicked, this, [this] { m_form.AddAttributeClick(); });
    connect(DeleteAttributeButton, &QPushButton::clicked, this, [this] { DeleteAttributeClick(); });

    auto* groupSorts = new QHBoxLayout;
    QPushButton* byId = T::button(QStringLiteral("&ID"), this);
    QPushButton* byName = T::button(QStringLiteral("Group &Name"), this);
    // The two group orders are whole statements from the schema; the row sorts below pass only the
    // column to order by.
    connect(byId, &QPushButton::clicked, this, [this] { SortGroupsClick(S::GroupListById); });
    connect(byName, &QPushButton::clicked, this, [this] { SortGroupsClick(S::GroupListByName); });
    groupSorts->addWidget(new QLabel(QStringLiteral("Attribute Groups"), this));
    groupSorts->addWidget(byId);
    groupSorts->addWidget(byName);
    groupSorts->addStretch();
    auto* rowSorts = new QHBoxLayout;
    T::addSortButtons(rowSorts, this,
                      {{QStringLiteral("&Attribute"), QStringLiteral("A.ATTName")},
                       {QStringLiteral("&Value"), QStringLiteral("G.AttValue")},
                       {QStringLiteral("&Order"), QStringLiteral("G.AttOrder")},
                       {QStringLiteral("&Required"), QStringLiteral("G.AttRequired")}},
                      [this](const QString& c) { SortRowsClick(c); });

    PopupMenu1 = new QMenu(this);
    QMenu* group = PopupMenu1->addMenu(QStringLiteral("Group"));
    group->addAction(QStringLiteral("Add"), this, [this] { AddGroupClick(); });
    group->addAction(QStringLiteral("Delete"), this, [this] { DeleteGroupClick(); });
    group->addAction(QStringLiteral("Update"), this, [this] { UpdateGroupClick(); });
    group->addAction(QStringLiteral("Refresh"), this, [this] { RefreshGroupClick(); });
    PopupMenu1->addSeparator();
    QMenu* rows = PopupMenu1->addMenu(QStringLiteral("Group Attributes"));
    rows->addAction(QStringLiteral("Add Attribute"), this, [this] { m_form.AddAttributeClick(); });
    rows->addAction(QStringLiteral("Delete Attribute"), this, [this] { DeleteAttributeClick(); });
    rows->addAction(QStringLiteral("Update"), this, [this] { UpdateRowsClick(); });
    rows->addAction(QStringLiteral("Refresh"), this, [this] { RefreshRowsClick(); });
    T::usePopup(this, PopupMenu1);

    auto* left = new QVBoxLayout;
    left->addLayout(groupSorts);
    left->addWidget(GroupList, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(rowSorts);
    right->addWidget(GroupDTGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddAttributeButton);
    buttons->addWidget(DeleteAttributeButton);
    buttons->addStretch();
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
}

void TGroupTab::Open()
{
    // GroupParam is bound by address as a signed short, so it must stay a qint16 member for as
    // long as the statement lives; later assignments take effect at the next Execute.
    GroupDTGrid->setSQL(QLatin1String(S::GroupAttributeGrid));
    GroupDTGrid->BindParam(1, SQL_C_SSHORT, &GroupParam, SQL_SMALLINT);
    GroupList->setSQL(QLatin1String(S::GroupList));
    GroupList->Execute();
    // The remembered row is forgotten because the list was read anew.
    m_lastRow = 0;
}

void TGroupTab::Reopen() { Open(); }

bool TGroupTab::setGroupFrom(int row)
{
    bool ok = false;
    const int id = GroupList->cell(GroupIdCol, row).toInt(&ok);
    // A cell that is not a number, or one outside -32768..32767 such as 40000, leaves GroupParam
    // and HasGroup untouched.
    if (!ok || !TAttributeGroups::FitsGroupParameter(id)) return false;
    GroupParam = qint16(id);
    HasGroup = true;
    return true;
}

void TGroupTab::SelectGroup(int row)
{
    // Selecting the row that is already shown does nothing, which spares a re-read.
    if (row == m_lastRow) return;
    // The identifier is checked here too, before the rows grid is blanked, so a bad cell changes
    // nothing on screen.
    bool ok = false;
    const int id = GroupList->cell(GroupIdCol, row).toInt(&ok);
    if (!ok || !TAttributeGroups::FitsGroupParameter(id)) return;  // everything stays as it was
    T::blankFirstRow(GroupDTGrid);
    setGroupFrom(row);
    RefreshRows();
    // Remembered even when the read failed, because RefreshRows reports its errors and does not
    // rethrow them.
    m_lastRow = row;
}

void TGroupTab::ShowFirstGroup()
{
    // Cleared so that SelectGroup does not skip the first row as the one already shown.
    m_lastRow = 0;
    SelectGroup(GroupList->FixedRows());
}

void TGroupTab::RefreshRows()
{
    try {
        // Runs with whatever GroupParam holds at this moment.
        GroupDTGrid->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TGroupTab::AddGroupClick()
{
    QString name = QStringLiteral("New Group");
    // Cancelling or entering an empty name creates nothing.
    if (!Dialogs::instance().inputQuery(this, QStringLiteral("New Attribute Group"),
                                        QStringLiteral("Enter the Name for the New Attribute Group"), name) ||
        name.isEmpty())
        return;
    WaitCursor wait;
    try {
        // The new identifier is not used here; the list is read again to show the new group.
        TAttributeGroups(m_dm.Hdbc1).Create(name);
        GroupList->Execute();
        // Rows in the list may have moved, so the remembered row no longer applies.
        m_lastRow = 0;
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TGroupTab::DeleteGroupClick()
{
    const int row = GroupList->Row();
    bool ok = false;
    const int id = GroupList->cell(GroupIdCol, row).toInt(&ok);
    // A row without a numeric identifier, such as a blank one, is not offered for deletion.
    if (!ok) return;
    if (Dialogs::instance().messageBox(
            this, QStringLiteral("Delete Attribute Group \"%1\" ?").arg(GroupList->cell(GroupNameCol, row)),
            QStringLiteral("Delete Attribute"), Dialogs::Question, Dialogs::YesNo) != Dialogs::Yes)
        return;
    WaitCursor wait;
    try {
        // Posted first: the list's own pending edits would otherwise be lost with the re-read.
        GroupList->ApplyUpdates();
        // The five deletes of TAttributeGroups::Delete run together; if they fail, the list is
        // left as it was and the error is reported.
        TAttributeGroups(m_dm.Hdbc1).Delete(id);
        T::blankFirstRow(GroupList);
        GroupList->Execute();
        T::blankFirstRow(GroupDTGrid);
        // The deleted group no longer holds the grid; after the re-read, the group at the list's
        // current row takes its place when its identifier fits.
        HasGroup = false;
        m_lastRow = 0;
        if (setGroupFrom(GroupList->Row())) m_lastRow = GroupList->Row();
        else GroupParam = 0;
        GroupDTGrid->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TGroupTab::DeleteAttributeClick()
{
    try {
        // Deleting the current row is left to TTabControls; any failure is reported.
        T::deleteCurrentRow(GroupDTGrid);
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

// Shared by the four menu items: Update posts with ApplyUpdates and Refresh uses ApplyAll, each on
// either the group list or the rows grid.
void TGroupTab::post(TOEGrid* grid, bool all)
{
    try {
        if (all)
            grid->ApplyAll();
        else
            grid->ApplyUpdates();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TGroupTab::UpdateGroupClick() { post(GroupList, false); }
void TGroupTab::RefreshGroupClick() { post(GroupList, true); }
void TGroupTab::UpdateRowsClick() { post(GroupDTGrid, false); }
void TGroupTab::RefreshRowsClick() { post(GroupDTGrid, true); }

void TGroupTab::SortGroupsClick(const char* sql)
{
    try {
        GroupList->setSQL(QLatin1String(sql));
        GroupList->Execute();
        // Sorting reorders the list, so the remembered row is forgotten.
        m_lastRow = 0;
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TGroupTab::SortRowsClick(const QString& orderColumn)
{
    try {
        GroupDTGrid->setSQL(S::groupAttributeGridOrderedBy(orderColumn));
        // GroupParam is bound again to the new statement, as Open does after setSQL.
        GroupDTGrid->BindParam(1, SQL_C_SSHORT, &GroupParam, SQL_SMALLINT);
        GroupDTGrid->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}
