/*
 * Builds the NAS tab's grid, buttons, sort bar and context menu, and routes their actions to
 * database work on the data module's Hdbc1 connection. Open loads the grid from the fixed NAS
 * query and fills the vendor submenu, which is why Reopen clears that submenu first. Grid edits
 * are applied through post, while adding a NAS and changing a vendor run their own statements
 * through TRadiusCommand and then re-execute the grid. A successful add, a delete or a
 * button-driven update sets the form's NASChanged flag, and exceptions caught here go to the
 * form's Report.
 */
#include "TNasTab.h"

#include "Dialogs.h"
#include "RadiusSchema.h"
#include "TForm6.h"
#include "TRadiusCommand.h"
#include "TNasClients.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TSecretDelegate.h"
#include "TTabControls.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace S = RadiusSchema;

TNasTab::TNasTab(TForm6& form, TRadOEDM& dm, QWidget* parent) : QWidget(parent), m_form(form), m_dm(dm)
{
    setObjectName(QStringLiteral("NasTab"));
    NASGrid = new TOEGrid(this);
    NASGrid->setObjectName(QStringLiteral("NASGrid"));
    TColumns& cols = NASGrid->Columns();
    cols[0] = TColumn::marker();
    cols[AddressCol] = TColumn::text(QStringLiteral("NAS IP Address"), 110);
    cols[NameCol] = TColumn::text(QStringLiteral("NAS Name"), 150, true);
    cols[SecretCol] = TColumn::text(QStringLiteral("Secret"), 200, true);
    cols[VendorCol] = TColumn::text(QStringLiteral("Vendor"), 140);
    NASGrid->applyColumns();
    NASGrid->setHdbc(dm.Hdbc1);
    // The Secret column gets its own delegate, which also receives the default starting secret for
    // new NAS rows.
    NASGrid->setItemDelegate(new TSecretDelegate(NASGrid, SecretCol, TNasClients::DefaultSecret()));
    NASGrid->FitColumnsToContents = true;
    // Failed grid deletes are shown as an error dialog with the grid's message; the other callback
    // arguments are ignored.
    NASGrid->OnDeleteFailed = [this](TOEGrid*, int, quint16, quint16, const QString& msg) {
        Dialogs::error(msg, this);
    };

    AddButton = TTabControls::button(QStringLiteral("Add"), this);
    DeleteButton = TTabControls::button(QStringLiteral("Delete"), this);
    UpdateButton = TTabControls::button(QStringLiteral("Update"), this);
    RefreshButton = TTabControls::button(QStringLiteral("Refresh"), this);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(UpdateButton, &QPushButton::clicked, this, [this] { UpdateClick(true); });
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RefreshClick(); });

    auto* sorts = new QHBoxLayout;
    // Each pair is a button caption and the column handed to SortClick, which rebuilds the grid
    // query ordered by that column.
    TTabControls::addSortButtons(sorts, this,
                                 {{QStringLiteral("NAS IP &Address"), QStringLiteral("N.NASIPAddress")},
                                  {QStringLiteral("NAS &Name"), QStringLiteral("N.NASName")},
                                  {QStringLiteral("&Secret"), QStringLiteral("N.Secret")},
                                  {QStringLiteral("&Vendor"), QStringLiteral("V.VendorName")}},
                                 [this](const QString& c) { SortClick(c); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Add"), this, [this] { AddClick(); });
    PopupMenu1->addAction(QStringLiteral("Delete"), this, [this] { DeleteClick(); });
    PopupMenu1->addAction(QStringLiteral("Update"), this, [this] { UpdateClick(false); });
    PopupMenu1->addAction(QStringLiteral("Refresh"), this, [this] { RefreshClick(); });
    PopupMenu1->addSeparator();
    ChangeVendor = PopupMenu1->addMenu(QStringLiteral("Change Vendor"));
    TTabControls::usePopup(this, PopupMenu1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddButton, DeleteButton, UpdateButton, RefreshButton}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sorts);
    layout->addWidget(NASGrid, 1);
    layout->addLayout(buttons);
}

void TNasTab::Open()
{
    NASGrid->setSQL(QLatin1String(S::NasGrid));
    NASGrid->Execute();
    buildVendorMenu();
}

void TNasTab::Reopen()
{
    // Open appends vendor actions without clearing the submenu, so the old ones are removed first
    // or each vendor would be listed twice.
    ChangeVendor->clear();
    Open();
}

void TNasTab::buildVendorMenu()
{
    // Each row is read as vendor id in column 0 and display name in column 1; a non-numeric id
    // becomes 0 through toInt.
    for (const QStringList& vendor : TRadiusCommand(m_dm.Hdbc1).Rows(QLatin1String(S::VendorMenu))) {
        const int id = vendor.value(0).toInt();
        ChangeVendor->addAction(vendor.value(1), this, [this, id] { ChangeVendorClick(id); });
    }
}

// Applies all pending grid edits when all is true, otherwise only via ApplyUpdates; returns false
// after reporting any exception, so callers act only on success.
bool TNasTab::post(bool all)
{
    try {
        if (all)
            NASGrid->ApplyAll();
        else
            NASGrid->ApplyUpdates();
        return true;
    } catch (const std::exception& e) {
        m_form.Report(e);
        return false;
    }
}

void TNasTab::AddClick()
{
    QString address = QStringLiteral("0.0.0.0");
    if (!Dialogs::instance().inputQuery(this, QStringLiteral("New NAS"),
                                        QStringLiteral("Enter the IP Address in dot notation"), address))
        return;
    if (!TNasClients::ValidAddress(address)) {
        Dialogs::instance().messageBox(this,
                                       QStringLiteral("The address %1 is not a valid IP Address, Try again").arg(address),
                                       QStringLiteral("Error"), Dialogs::Error, Dialogs::OkOnly);
        return;
    }
    // The name defaults to the address; cancelling or clearing it aborts without touching the
    // database.
    QString name = address;
    if (!Dialogs::instance().inputQuery(this, QStringLiteral("New NAS"), QStringLiteral("Enter the Name for the New NAS"),
                                        name) ||
        name.isEmpty())
        return;
    try {
        TNasClients(m_dm.Hdbc1).Add(address, name);
        // The grid is re-executed to show the inserted row; NASChanged is set only if the insert,
        // the refresh and ApplyAll all succeed.
        NASGrid->Execute();
        NASGrid->ApplyAll();
        m_form.NASChanged = true;
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TNasTab::DeleteClick()
{
    const int row = NASGrid->Row();
    const QString name = NASGrid->cell(NameCol, row);
    // An empty name cell in the current row stops the delete before any confirmation is asked.
    if (name.isEmpty()) return;
    if (Dialogs::instance().messageBox(this, QStringLiteral("Delete NAS \"%1\"  ?").arg(name),
                                       QStringLiteral("Delete Attribute"), Dialogs::Question,
                                       Dialogs::YesNo) != Dialogs::Yes)
        return;
    try {
        TTabControls::deleteCurrentRow(NASGrid);
        m_form.NASChanged = true;
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TNasTab::UpdateClick(bool markChanged)
{
    if (post(false) && markChanged) m_form.NASChanged = true;
}

void TNasTab::RefreshClick() { post(true); }

void TNasTab::ChangeVendorClick(int vendorId)
{
    // A negative id is ignored; the vendor change applies to the address in the grid's current
    // row.
    if (vendorId < 0) return;
    const QString address = NASGrid->cell(AddressCol, NASGrid->Row());
    {
        WaitCursor wait;
        try {
            TRadiusCommand(m_dm.Hdbc1).Exec(S::nasVendorUpdate(vendorId, address));
        } catch (const std::exception& e) {
            m_form.Report(e);
        }
    }
    try {
        NASGrid->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TNasTab::SortClick(const QString& orderColumn)
{
    try {
        NASGrid->setSQL(S::nasGridOrderedBy(orderColumn));
        NASGrid->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}
