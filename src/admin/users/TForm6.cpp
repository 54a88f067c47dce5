/*
 * Builds the modal users window around a QTabWidget of four pages and routes work between them.
 * The pages call back into it to report failures, open the attribute picker and store rows, and
 * the picker's attributeChosen signal lands in AddAttributeRow. Creation reads the encryption
 * password from the configuration before the logon, NAS and group tabs open, because attribute
 * rows and the password editor use it. When the data source page reloads, every grid first lets go
 * of its statement, and after the commit all tabs and the picker open again.
 */
#include "TForm6.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "StoredForm.h"
#include "TAttForm.h"
#include "TAttributeRows.h"
#include "TFormPosition.h"
#include "TGroupTab.h"
#include "TLogonTab.h"
#include "TNasTab.h"
#include "TNewReg.h"
#include "TODBCError.h"
#include "TODBCTab.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TValFrm.h"
#include "WaitCursor.h"

#include <QTabWidget>
#include <QVBoxLayout>

// Empty until a module assigns it; the logon tab checks it when the tab is built.
std::function<void(TForm6&, const QString&, int)> TForm6::TokenInitializer;

TForm6::TForm6(TRadOEDM& dm, QWidget* owner) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("User and NAS Configuration"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // A failure here is reported rather than rethrown, so the other tabs are still built.
    try {
        auto* odbc = new TODBCTab(dm, PageControl1);
        connect(odbc, &TODBCTab::beforeReload, this, [this] { SourcesReloading(); });
        connect(odbc, &TODBCTab::committed, this, [this] { SourcesCommitted(); });
        ODBCTab = odbc;
    } catch (const std::exception& e) {
        Report(e);
        ODBCTab = new QWidget(PageControl1);  // the page stays, without its lists
    }
    LogonTab = new TLogonTab(*this, dm, PageControl1);
    GroupTab = new TGroupTab(*this, dm, PageControl1);
    NasTab = new TNasTab(*this, dm, PageControl1);
    PageControl1->addTab(ODBCTab, QStringLiteral("ODBC Configuration"));
    PageControl1->addTab(LogonTab, QStringLiteral("Logon Parameters"));
    PageControl1->addTab(GroupTab, QStringLiteral("Group Attributes"));
    PageControl1->addTab(NasTab, QStringLiteral("NAS Configuration"));
    // Each switch to the group tab reads the first group's rows again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == GroupTab) GroupTab->ShowFirstGroup();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(720, 520);

    FormPosition1 = new TFormPosition(this, QStringLiteral("Form6"));
    FormPosition1->RestorePosition();
    // FormCreate runs last because the tabs it opens must already exist.
    FormCreate();
}

// m_attForm is a QPointer, so if the picker was already destroyed the pointer is null and the
// delete does nothing.
TForm6::~TForm6() { delete m_attForm; }

void TForm6::Report(const std::exception& e)
{
    // Uses the environment's error object when there is one; without Henv1 the exception's own
    // text is shown.
    if (TODBCError* err = m_dm.Henv1 ? m_dm.Henv1->Error() : nullptr)
        err->ShowException(e, this);
    else
        Dialogs::error(QString::fromStdString(e.what()), this);
}

void TForm6::FormCreate()
{
    NASChanged = false;
    try {
        TNewReg reg(ConfigFamily::AuthService);
        // A failed read is reported and the tabs still open; EncryptionPassword keeps its previous
        // value, which is empty for a new window.
        EncryptionPassword = reg.ReadString(ConfigValues::EncryptionPassword);
    } catch (const std::exception& e) {
        Report(e);
    }
    openTabs(false);
}

void TForm6::openTabs(bool again)
{
    // Each tab opens on its own: a failure of one leaves the others usable.
    const std::function<void()> tabs[] = {[this, again] { again ? LogonTab->Reopen() : LogonTab->Open(); },
                                          [this, again] { again ? NasTab->Reopen() : NasTab->Open(); },
                                          [this, again] { again ? GroupTab->Reopen() : GroupTab->Open(); }};
    for (const auto& open : tabs) {
        try {
            open();
        } catch (const std::exception& e) {
            Report(e);
        }
    }
}

void TForm6::SourcesReloading()
{
    // Their statements and reading connections belong to the old data source.
    QList<TOEGrid*> grids{LogonTab->OEGrid1, GroupTab->GroupList, GroupTab->GroupDTGrid, NasTab->NASGrid};
    // The picker's two grids are included only once the picker exists.
    if (m_attForm) grids << m_attForm->OEGrid1 << m_attForm->OEGrid2;
    for (TOEGrid* g : grids) {
        try {
            g->ReleaseStatement();
        } catch (const std::exception&) {
            // The connection is released next in any case.
        }
    }
}

void TForm6::SourcesCommitted()
{
    WaitCursor wait;
    // With again set to true, the tabs reopen against the newly committed source.
    openTabs(true);
    if (m_attForm) m_attForm->Reopen();
}

void TForm6::ShowPage(ConsoleWindows::UsersPage page)
{
    PageControl1->setCurrentWidget(page == ConsoleWindows::UsersPage::Nas ? static_cast<QWidget*>(NasTab)
                                                                          : static_cast<QWidget*>(LogonTab));
}

QString TForm6::EncryptAttributeValue(const QString& value) const
{
    return ::EncryptAttributeValue(value, EncryptionPassword);
}

void TForm6::AddAttributeRow(int attId, int value)
{
    TAttributeOwner owner;
    QWidget* page = PageControl1->currentWidget();
    if (page == LogonTab) {
        owner = TAttributeOwner::user(LogonTab->LogonName());
    } else if (page == GroupTab) {
        // Without a selected group there is no owner to add the row to.
        if (!GroupTab->HasGroup || attId == GroupTab->GroupParam) return;  // a group is no member of itself
        owner = TAttributeOwner::ofGroup(GroupTab->GroupParam);
    } else {
        return;
    }
    try {
        // A fresh TAttributeRows is made for each choice, so it uses the password as it is
        // currently read.
        TAttributeRows rows(m_dm.Hdbc1, EncryptionPassword);
        // Asked over the picker, which takes the focus back for the next choice.
        QWidget* asker = m_attForm && m_attForm->isVisible() ? static_cast<QWidget*>(m_attForm) : this;
        const bool added = rows.AddAttributeRow(owner, attId, value, [asker](const QString& type) {
            return TValFrm::GetValue(type, asker);
        });
        // Only the page that gained a row is read again.
        if (added) {
            if (owner.group)
                GroupTab->RefreshRows();
            else
                LogonTab->RefreshGrid();
        }
    } catch (const std::exception& e) {
        Report(e);
    }
    // The picker stays open for more choices: above this window again after
    // the value dialog or an error box handed the focus back here.
    if (m_attForm && m_attForm->isVisible()) {
        m_attForm->raise();
        m_attForm->activateWindow();
    }
}

void TForm6::AddAttributeClick()
{
    WaitCursor wait;
    if (!m_attForm) {
        try {
            // Created once and kept; later clicks only show it again.
            m_attForm = new TAttForm(m_dm.Hdbc1, this);
        } catch (const std::bad_alloc&) {
            Dialogs::instance().messageBox(this, QStringLiteral("Error Creating Attribute List Dialog, Low Memory"),
                                           QStringLiteral("RADIUS Server"), Dialogs::Error, Dialogs::OkOnly);
            return;
        }
        // With a direct connection, AddAttributeRow runs inside the picker's emit, before the
        // picker carries on.
        connect(m_attForm, &TAttForm::attributeChosen, this, &TForm6::AddAttributeRow, Qt::DirectConnection);
        // Beside this window, not over the grid it adds to.
        if (!m_attForm->PositionRestored())
            m_attForm->move(TFormPosition::Beside(frameGeometry(), m_attForm->frameGeometry().size(),
                                                  TFormPosition::Screens()));
    }
    m_attForm->show();
    m_attForm->raise();
}

void TForm6::StoreTokenKey(const QString& key, int options)
{
    try {
        // The grid is refreshed even after a failure, so it shows what was actually stored.
        TAttributeRows(m_dm.Hdbc1, EncryptionPassword).StoreTokenKey(LogonTab->LogonName(), key, options);
    } catch (const std::exception& e) {
        Report(e);
    }
    LogonTab->RefreshGrid();
}

void TForm6::done(int result)
{
    // The picker is closed together with this window rather than left open beside it.
    if (m_attForm) m_attForm->close();
    FormPosition1->SavePosition();
    QDialog::done(result);
}

bool RunUserAndNasWindow(QWidget* owner, ConsoleWindows::UsersPage page)
{
    TRadOEDM* dm = TRadOEDM::instance();
    if (!dm) return false;
    // Owned here, so the window is destroyed when this function returns, after NASChanged has been
    // read.
    std::unique_ptr<TForm6> form;
    {
        // The wait cursor covers only construction, which opens the tabs, and is gone before the
        // modal loop starts.
        WaitCursor wait;
        form = std::make_unique<TForm6>(*dm, owner);
    }
    form->ShowPage(page);
    form->exec();
    return form->NASChanged;
}
