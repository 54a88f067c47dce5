/*
 * Runs the "Logon Parameters" tab. The user names come from a configurable table on the tab's own
 * connection, LogonNameHdbc, while each user's attribute rows come from the RADIUS connection in
 * OEGrid1. Two statements feed the name and description edits: Hstmt1 browses all users or those
 * of one letter, and InsertExtHstmt shows one named user after Add or Find; the navigator is
 * pointed at whichever one is in use. Each time a user is shown, ShowUser copies the name into
 * LogonNameParam, which is bound to the grid's statement, and executes the grid. Password values
 * are edited in an overlay that encrypts them before they are posted.
 */
#include "TLogonTab.h"

#include "Dialogs.h"
#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "SqlText.h"
#include "StoredForm.h"
#include "TAttributeRows.h"
#include "TForm6.h"
#include "TODBCTab.h"
#include "TRadiusCommand.h"
#include "TOEDBNavigator.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TTabControls.h"
#include "WaitCursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace S = RadiusSchema;

namespace {
// Compared with the attribute name in upper case, so any letter case opens the password editor.
const char* const kPasswordNames[] = {"USER-PASSWORD", "CHAP-PASSWORD", "USER-TOKEN-KEY"};

// Never cut a name: its first 255 bytes could be another user's name.
void copyName(char (&buffer)[256], const QString& name)
{
    // Throws for more than 255 UTF-8 bytes, so at most 255 bytes are copied and the terminator
    // lands at index 255 at the latest, inside the 256-byte buffer.
    TAttributeRows::CheckLogonName(name);
    const QByteArray bytes = name.toUtf8();
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

}  // namespace

TLogonTab::TLogonTab(TForm6& form, TRadOEDM& dm, QWidget* parent) : QWidget(parent), m_form(form), m_dm(dm)
{
    setObjectName(QStringLiteral("LogonTab"));
    // The tab has a connection of its own for the names table, on the same environment as the data
    // module.
    LogonNameHdbc = new THdbc(this);
    LogonNameHdbc->setObjectName(QStringLiteral("LogonNameHdbc"));
    LogonNameHdbc->SetHenv(dm.Henv1);

    // The edits sit in their own panel: the users' statements show rows there.
    auto* userPanel = new QWidget(this);
    OEEdit1 = new TOEEdit(userPanel);
    OEEdit1->setObjectName(QStringLiteral("OEEdit1"));
    OEEdit1->setMaxLength(200);
    // OEEdit1 shows column 1 of the user statements, the name that ShowUser reads; OEEdit2 shows
    // column 2, the description.
    OEEdit1->setPopulateCol(1);
    OEEdit2 = new TOEEdit(userPanel);
    OEEdit2->setObjectName(QStringLiteral("OEEdit2"));
    OEEdit2->setPopulateCol(2);
    OEEdit2->setEditable(true);
    auto* userGrid = new QGridLayout(userPanel);
    userGrid->setContentsMargins(0, 0, 0, 0);
    userGrid->addWidget(new QLabel(QStringLiteral("Logon Name"), userPanel), 0, 0);
    userGrid->addWidget(OEEdit1, 0, 1);
    userGrid->addWidget(new QLabel(QStringLiteral("Description"), userPanel), 1, 0);
    userGrid->addWidget(OEEdit2, 1, 1);

    Hstmt1 = new TOEExtHstmt(this);
    Hstmt1->setObjectName(QStringLiteral("Hstmt1"));
    InsertExtHstmt = new TOEExtHstmt(this);
    InsertExtHstmt->setObjectName(QStringLiteral("InsertExtHstmt"));
    // Both statements share the names connection, use the same cursor settings and fill the same
    // panel, so either one can drive the edits and the navigator.
    for (TOEExtHstmt* s : {Hstmt1, InsertExtHstmt}) {
        s->SetHdbc(LogonNameHdbc);
        s->SetConcurrencyType(SQL_CONCUR_LOCK);
        s->SetCursorType(SQL_CURSOR_DYNAMIC);
        s->Populate(userPanel);
        wireStatement(s);
    }

    OEDBNavigator1 = new TOEDBNavigator(this);
    OEDBNavigator1->setObjectName(QStringLiteral("OEDBNavigator1"));
    OEDBNavigator1->setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbRefresh});
    // The navigator does not prompt, because BeforeDelete asks for confirmation itself.
    OEDBNavigator1->ConfirmDelete = false;
    OEDBNavigator1->setFixedSize(7 * 25, 25);
    OEDBNavigator1->OnReturnToBrowse = [this](TOEDBNavigator*) { ReturnToBrowse(); };

    OEGrid1 = new TOEGrid(this);
    OEGrid1->setObjectName(QStringLiteral("OEGrid1"));
    TColumns& cols = OEGrid1->Columns();
    cols[0] = TColumn::marker();
    cols[LogonNameCol] = TColumn::text(QStringLiteral("LogonName"), 0);
    cols[AttributeCol] = TColumn::text(QStringLiteral("Attribute"), 160);
    cols[ValueCol] = TColumn::text(QStringLiteral("Value"), 180, true);
    cols[OrderCol] = TColumn::text(QStringLiteral("Order"), 45);
    cols[RequiredCol] = TColumn::combo(QStringLiteral("Required"), 60,
                                       {{QStringLiteral("1"), QStringLiteral("1")}, {QStringLiteral("0"), QStringLiteral("0")}});
    OEGrid1->applyColumns();
    OEGrid1->setMaxGridItems(128);
    OEGrid1->setHdbc(dm.Hdbc1);
    OEGrid1->OnUpdateFailed = [this](TOEGrid*, int, quint16, quint16, const QString& msg) {
        Dialogs::instance().messageBox(this, msg, QStringLiteral("Error"), Dialogs::Error, Dialogs::OkOnly);
    };
    // Every move of the current cell hides the overlay first, and the overlay reappears only on a
    // password value cell; the model row plus FixedRows is the grid row that cell() uses.
    connect(OEGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
        PasswordEdit->hide();
        if (cur.isValid()) showPasswordEditor(cur.column(), cur.row() + OEGrid1->FixedRows());
    });

    // A child of the grid's viewport, so its geometry is in the same coordinates as visualRect.
    PasswordEdit = new QLineEdit(OEGrid1->viewport());
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->hide();
    // The filter catches Tab, Return and Enter in the overlay; see eventFilter.
    PasswordEdit->installEventFilter(this);
    // The overlay belongs to one cell: scrolling moves the cell away from it.
    for (QScrollBar* bar : {OEGrid1->verticalScrollBar(), OEGrid1->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, PasswordEdit, &QWidget::hide);

    AddAttributeButton = TTabControls::button(QStringLiteral("Add Attribute"), this, "AddAttributeButton");
    DeleteAttributeButton = TTabControls::button(QStringLiteral("Delete Attribute"), this, "DeleteAttributeButton");
    InitTokenButton = TTabControls::button(QStringLiteral("Init Token"), this, "InitTokenButton");
    // Decided once, when the tab is built, so a TokenInitializer installed later does not enable
    // the button.
    InitTokenButton->setEnabled(bool(TForm6::TokenInitializer));
    connect(AddAttributeButton, &QPushButton::clicked, this, [this] { m_form.AddAttributeClick(); });
    connect(DeleteAttributeButton, &QPushButton::clicked, this, [this] { DeleteAttributeClick(); });
    connect(InitTokenButton, &QPushButton::clicked, this, [this] { InitTokenClick(); });
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Attributes"), this));
    const QList<QPushButton*> sorts =
        TTabControls::addSortButtons(sortRow, this,
                                     {{QStringLiteral("&Attribute"), QStringLiteral("A.ATTName")},
                                      {QStringLiteral("&Value"), QStringLiteral("U.ATTValue")},
                                      {QStringLiteral("&Order"), QStringLiteral("U.AttOrder")},
                                      {QStringLiteral("&Required"), QStringLiteral("U.ATTRequired")}},
                                     [this](const QString& c) { SortClick(c); });
    // The four sort buttons come back in the order they were listed.
    AttributeSortButton = sorts.at(0);
    ValueSortButton = sorts.at(1);
    OrderSortButton = sorts.at(2);
    RequiredSortButton = sorts.at(3);

    PopupMenu1 = new QMenu(this);
    QMenu* user = PopupMenu1->addMenu(QStringLiteral("User"));
    user->addAction(QStringLiteral("Add"), this, [this] { AddUserClick(); });
    user->addAction(QStringLiteral("Delete"), this, [this] { DeleteUserClick(); });
    user->addAction(QStringLiteral("Update"), this, [this] { UpdateUserClick(); });
    user->addSeparator();
    user->addAction(QStringLiteral("Find"), this, [this] { FindClick(); });
    FilterMenu = user->addMenu(QStringLiteral("Filter"));
    // One filter per letter from A to Z; Show All passes 0, which FilterClick takes as no filter.
    for (int v = 'A'; v <= 'Z'; ++v) FilterMenu->addAction(QString(QChar(v)), this, [this, v] { FilterClick(v); });
    FilterMenu->addAction(QStringLiteral("Show All"), this, [this] { FilterClick(0); });
    QMenu* att = PopupMenu1->addMenu(QStringLiteral("Attribute"));
    att->addAction(QStringLiteral("Add"), this, [this] { m_form.AddAttributeClick(); });
    att->addAction(QStringLiteral("Delete"), this, [this] { DeleteAttributeClick(); });
    att->addAction(QStringLiteral("Update"), this, [this] { UpdateAttributeClick(); });
    att->addAction(QStringLiteral("Refresh"), this, [this] { RefreshAttributeClick(); });
    QAction* token = PopupMenu1->addAction(QStringLiteral("Initialize Token"), this, [this] { InitTokenClick(); });
    // The menu item follows the button's state.
    token->setEnabled(InitTokenButton->isEnabled());
    TTabControls::usePopup(this, PopupMenu1);

    FilterLabel = new QLabel(QStringLiteral("None"), this);
    FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    auto* top = new QHBoxLayout;
    top->addWidget(userPanel, 1);
    top->addWidget(OEDBNavigator1);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Applied Filter - "), this));
    filter->addWidget(FilterLabel);
    filter->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddAttributeButton);
    buttons->addWidget(DeleteAttributeButton);
    buttons->addWidget(InitTokenButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addLayout(sortRow);
    layout->addWidget(OEGrid1, 1);
    layout->addLayout(buttons);
}

void TLogonTab::wireStatement(TOEExtHstmt* s)
{
    const auto shown = [this](TOEExtHstmt*) {
        m_onRow = true;
        ShowUser();
    };
    // Every move, refresh, cancel and post lands on a row and shows that user's attributes.
    s->AfterFirst = s->AfterPrior = s->AfterNext = s->AfterLast = shown;
    s->AfterRefresh = s->AfterCancel = s->AfterPost = shown;
    s->BeforeDelete = [this](TOEExtHstmt* st, bool& go) { BeforeDelete(st, go); };
    s->AfterDelete = [this](TOEExtHstmt* st) {
        // After a delete through the single-user statement there is nothing left to show there, so
        // the browse list comes back.
        if (st == InsertExtHstmt) {
            ReturnToBrowse();
            return;
        }
        // The statement shows the next (or previous) user; still showing the
        // deleted name means none is left.
        m_onRow = OEEdit1->text() != m_deleting;
        // With no user left the edits are cleared, so ShowUser reads no name and the grid runs
        // with an empty name.
        if (!m_onRow) {
            OEEdit1->clear();
            OEEdit2->clear();
        }
        ShowUser();
    };
    // OnInsert asks for the name and writes it; AfterInsert then moves to the single-user
    // statement, which shows the new user.
    s->OnInsert = [this](TOEExtHstmt*, bool& go) { Insert(go); };
    s->AfterInsert = [this](TOEExtHstmt*) { switchToSingle(); };
}

void TLogonTab::openUsers(const QString& sql)
{
    OEEdit1->clear();
    OEEdit2->clear();
    // Closed before the SQL changes, so the new text can be prepared.
    Hstmt1->Close();
    Hstmt1->SetSQL(sql);
    Hstmt1->Prepare();
    Hstmt1->Execute();
    OEDBNavigator1->SetStatement(Hstmt1);
    // False for an empty result; ShowUser then runs the grid with an empty name.
    m_onRow = Hstmt1->FetchFirst();
    ShowUser();
}

void TLogonTab::checkNames() const
{
    // They come from the registry and end up in every users' statement.
    if (!SqlText::isPlainIdentifier(m_dm.NameTable) || !SqlText::isPlainIdentifier(m_dm.NameCol))
        throw ERadiusError(TODBCTab::InvalidNamesText(m_dm.NameTable, m_dm.NameCol));
}

void TLogonTab::Open() { openOn(QLatin1String(S::UserAttributeGrid)); }

void TLogonTab::openOn(const QString& gridSql)
{
    // Checked before anything connects or runs, so invalid names stop the tab with an
    // ERadiusError.
    checkNames();
    LogonNameHdbc->SetDataSource(m_dm.NameDS);
    LogonNameHdbc->SetUserName(m_dm.DSUserName);
    LogonNameHdbc->SetPassword(m_dm.DSPassword);
    // Without a description column the statement has nothing to write it to.
    OEEdit2->setEditable(!m_dm.NameDescCol.isEmpty());
    OEGrid1->setSQL(gridSql);
    // LogonNameParam is bound by address before openUsers shows the first user, whose name
    // ShowUser then writes into it.
    OEGrid1->BindParam(1, SQL_C_CHAR, LogonNameParam, SQL_CHAR);
    openUsers(S::logonNameSelectAll(m_dm.NameCol, m_dm.NameDescCol, m_dm.NameTable));
}

void TLogonTab::prepareSingleUser()
{
    // The name travels as a parameter: one preparation, at the first Add or
    // Find, serves them all until the statement is closed (which also lets go
    // of the parameter).
    InsertExtHstmt->SetSQL(S::logonNameSelectOneBound(m_dm.NameCol, m_dm.NameDescCol, m_dm.NameTable));
    InsertExtHstmt->Prepare();
    // At most 255 bytes, the length that copyName allows.
    InsertExtHstmt->BindParam(1, SQL_C_CHAR, SingleUserParam, SQL_VARCHAR, TAttributeRows::MaxStoredLength, 0);
    m_singlePrepared = true;
}

void TLogonTab::closeSingleUser()
{
    InsertExtHstmt->Close();
    m_singlePrepared = false;
}

void TLogonTab::setSingleUser(const QString& name)
{
    // The name is checked and copied before the statement is prepared, so a name that is too long
    // leaves the statement as it was.
    copyName(SingleUserParam, name);
    if (!m_singlePrepared) prepareSingleUser();
}

void TLogonTab::Reopen()
{
    SearchMode = false;
    OEDBNavigator1->Inserting = false;
    // The statements and the connection are released before openOn sets the new source's
    // credentials; m_singlePrepared is reset with them, so the next Add or Find prepares again.
    InsertExtHstmt->Release();
    m_singlePrepared = false;
    Hstmt1->Release();
    LogonNameHdbc->Release();
    // The filter is dropped, so the whole user list of the new source is shown.
    FilterLabel->setText(QStringLiteral("None"));
    openOn(QLatin1String(S::UserAttributeGridAfterSourceChange));
}

void TLogonTab::ShowUser()
{
    try {
        // Pending edits to the previous user's rows are posted before the name under them changes.
        OEGrid1->ApplyUpdates();
        // Cleared first, so without a current row the grid runs with an empty name rather than the
        // previous one.
        LogonNameParam[0] = '\0';
        TOEExtHstmt* stmt = OEDBNavigator1->Statement();
        // A name longer than 255 bytes throws here and is reported, and the grid is not executed.
        if (m_onRow && stmt) copyName(LogonNameParam, stmt->ColString(1));
        TTabControls::blankFirstRow(OEGrid1);
        OEGrid1->Execute();
        PasswordEdit->hide();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

// Reads the same user's rows again, without first posting pending edits.
void TLogonTab::RefreshGrid()
{
    try {
        OEGrid1->Execute();
        PasswordEdit->hide();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::Insert(bool& iContinue)
{
    // False tells the caller not to continue; it stays false on cancel, on an empty name and on
    // failure.
    iContinue = false;
    QString name;
    if (!Dialogs::instance().inputQuery(this, QStringLiteral("New User"), QStringLiteral("Enter the Name for the New User"),
                                        name) ||
        name.isEmpty())
        return;
    try {
        TAttributeRows::CheckLogonName(name);
        WaitCursor wait;
        // The name row is written on the names connection; whether a description column exists is
        // passed as a flag.
        TRadiusCommand(LogonNameHdbc)
            .Exec(S::logonNameInsert(m_dm.NameCol, m_dm.NameTable, name, !m_dm.NameDescCol.isEmpty()));
        // Binds the new name to the single-user statement, which AfterInsert then executes.
        setSingleUser(name);
        iContinue = true;
    } catch (const std::exception& e) {
        m_form.Report(e);
        // If the navigator is not on the browse statement, the browse list comes back.
        if (OEDBNavigator1->Statement() != Hstmt1) ReturnToBrowse();
    }
}

void TLogonTab::switchToSingle()
{
    try {
        // Browsing stops, and the single-user statement runs with the name already in
        // SingleUserParam.
        Hstmt1->Close();
        InsertExtHstmt->Execute();
        OEDBNavigator1->SetStatement(InsertExtHstmt);
        OEDBNavigator1->Inserting = true;
        // False when no user has that name.
        m_onRow = InsertExtHstmt->FetchFirst();
        ShowUser();
    } catch (const std::exception& e) {
        m_form.Report(e);
        ReturnToBrowse();
    }
}

void TLogonTab::AddUserClick() { OEDBNavigator1->BtnClick(nbInsert); }

void TLogonTab::FindClick()
{
    QString name;
    if (!Dialogs::instance().inputQuery(this, QStringLiteral("Find User"),
                                        QStringLiteral("Enter User Name to search database for"), name) ||
        name.isEmpty())
        return;
    try {
        setSingleUser(name);
        SearchMode = true;
        switchToSingle();
        // If the user is not found, the list comes back first and the message follows.
        if (!m_onRow) {
            ReturnToBrowse();
            Dialogs::instance().messageBox(this, QStringLiteral("User \"%1\" not in database.").arg(name),
                                           QStringLiteral("Search Results"), Dialogs::NoIcon, Dialogs::OkOnly);
        }
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::ReturnToBrowse()
{
    SearchMode = false;
    OEDBNavigator1->Inserting = false;
    try {
        closeSingleUser();
        // Closed statements are prepared again before they run.
        Hstmt1->Prepare();
        Hstmt1->Execute();
        OEDBNavigator1->SetStatement(Hstmt1);
        m_onRow = Hstmt1->FetchFirst();
        // An empty list clears the edits so that no old user remains on screen.
        if (!m_onRow) {
            OEEdit1->clear();
            OEEdit2->clear();
        }
        ShowUser();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::FilterClick(int value)
{
    SearchMode = false;
    OEDBNavigator1->Inserting = false;
    try {
        closeSingleUser();
        // For example, 'M' labels the filter 'M' and selects the users of that letter; 0 or any
        // other value shows every user.
        if (value >= 'A' && value <= 'Z') {
            FilterLabel->setText(QStringLiteral("'%1'").arg(QChar(value)));
            openUsers(S::logonNameSelectByLetter(m_dm.NameCol, m_dm.NameDescCol, m_dm.NameTable, QChar(value)));
        } else {
            FilterLabel->setText(QStringLiteral("None"));
            openUsers(S::logonNameSelectAllUnfiltered(m_dm.NameCol, m_dm.NameDescCol, m_dm.NameTable));
        }
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::UpdateUserClick()
{
    // AfterPost then shows the user again.
    if (TOEExtHstmt* stmt = OEDBNavigator1->Statement()) stmt->Post();
}

void TLogonTab::DeleteUserClick() { OEDBNavigator1->BtnClick(nbDelete); }

void TLogonTab::BeforeDelete(TOEExtHstmt*, bool& bUpdate)
{
    // Nothing is deleted unless the attribute rows were removed first.
    bUpdate = false;
    if (!m_onRow) return;
    const QString name = LogonName();
    // Kept before the question so that AfterDelete can tell whether the statement moved off this
    // name.
    m_deleting = name;
    if (Dialogs::instance().messageBox(this, QStringLiteral("Delete User \"%1\"?").arg(name),
                                       QStringLiteral("Delete User"), Dialogs::Question, Dialogs::YesNo) != Dialogs::Yes)
        return;
    WaitCursor wait;
    try {
        // The attribute rows are removed on the RADIUS connection; the name row is removed
        // afterwards through the statement, on the names connection.
        TRadiusCommand(m_dm.Hdbc1).Exec(S::userAttributesDelete(name));
        bUpdate = true;
    } catch (const std::exception& e) {
        // The name stays while its rows do: no later user of that name inherits them.
        m_form.Report(e);
    }
}

void TLogonTab::DeleteAttributeClick()
{
    const int row = OEGrid1->Row();
    const QString att = OEGrid1->cell(AttributeCol, row);
    // A blank row has no attribute and is not offered for deletion.
    if (att.isEmpty()) return;
    if (Dialogs::instance().messageBox(this,
                                       QStringLiteral("Delete Attribute \"%1\"  From User %2?").arg(att, OEEdit1->text()),
                                       QStringLiteral("Delete Attribute"), Dialogs::Question,
                                       Dialogs::YesNo) != Dialogs::Yes)
        return;
    try {
        TTabControls::deleteCurrentRow(OEGrid1);
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::UpdateAttributeClick()
{
    try {
        OEGrid1->ApplyUpdates();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::RefreshAttributeClick()
{
    try {
        OEGrid1->ApplyAll();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::SortClick(const QString& orderColumn)
{
    try {
        OEGrid1->setSQL(S::userAttributeGridOrderedBy(orderColumn));
        // LogonNameParam is bound again to the new statement, as in openOn.
        OEGrid1->BindParam(1, SQL_C_CHAR, LogonNameParam, SQL_CHAR);
        OEGrid1->Execute();
    } catch (const std::exception& e) {
        m_form.Report(e);
    }
}

void TLogonTab::showPasswordEditor(int col, int row)
{
    // Only the value cell of a USER-PASSWORD, CHAP-PASSWORD or USER-TOKEN-KEY row gets the
    // overlay.
    if (col != ValueCol) return;
    const QString att = OEGrid1->cell(AttributeCol, row).toUpper();
    bool isPassword = false;
    for (const char* n : kPasswordNames) isPassword = isPassword || att == QLatin1String(n);
    if (!isPassword) return;
    // Kept for PasswordEditKeyPress, which writes the value back to this row.
    PasswordRow = row;
    PasswordEdit->setGeometry(OEGrid1->visualRect(OEGrid1->model()->index(row - OEGrid1->FixedRows(), col)));
    // Token keys take at most 16 characters, other passwords at most 124.
    PasswordEdit->setMaxLength(att == QLatin1String("USER-TOKEN-KEY") ? 16 : 124);
    const QString stored = OEGrid1->cell(ValueCol, row);
    try {
        // Shown deciphered when the stored text can be deciphered, otherwise shown as stored.
        PasswordEdit->setText(PlainAttributeValue(stored, m_form.EncryptionPassword));
    } catch (const std::exception&) {
        PasswordEdit->setText(stored);
    }
    PasswordEdit->show();
    PasswordEdit->setFocus();
    PasswordEdit->selectAll();
}

bool TLogonTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PasswordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // These keys commit the value and are consumed; every other key reaches the editor.
        if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            PasswordEditKeyPress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLogonTab::PasswordEditKeyPress()
{
    const QString plain = PasswordEdit->text();
    try {
        // Checked before anything changes, with the same byte limit that StoredValue uses.
        TAttributeRows(m_dm.Hdbc1, m_form.EncryptionPassword).CheckPassword(plain);
    } catch (const ERadiusError& e) {
        Dialogs::error(e.message(), this);
        return;  // the editor stays open with the text
    }
    PasswordEdit->hide();
    // The cell gets the encrypted form, then the row is marked as updated and posted at once.
    OEGrid1->setCell(ValueCol, PasswordRow, m_form.EncryptAttributeValue(plain));
    OEGrid1->MarkRowUpdated(PasswordRow);
    UpdateAttributeClick();
}

void TLogonTab::InitTokenClick()
{
    if (!TForm6::TokenInitializer) return;
    TTokenSettings t;
    try {
        WaitCursor wait;
        // Read with the current encryption password, so a stored key can be deciphered.
        t = TAttributeRows(m_dm.Hdbc1, m_form.EncryptionPassword).TokenSettings(LogonName());
    } catch (const std::exception& e) {
        m_form.Report(e);
        return;
    }
    // The initializer receives the form itself, through which StoreTokenKey can be reached to
    // write the result back.
    TForm6::TokenInitializer(m_form, t.key, t.options);
}
