/*
 * A modal dialog with three tabs edits the RADIUS dictionary through database grids: attributes,
 * the named values of integer attributes, and vendors. All grids and the value cursor share one
 * connection. Adds and deletes go through the TDictionaryEditor, and edits typed into a grid are
 * written back by its Update action. The Values tab is driven by a cursor over integer attributes:
 * each step stores the current attribute id in the parameter bound to the values grid and
 * re-executes that grid. Every database call goes through run, which turns an exception into an
 * error box so the dialog stays open, and the Change Vendor submenu is rebuilt whenever the vendor
 * list may have changed.
 */
#include "TNewAttFrm.h"

#include "Dialogs.h"
#include "FileDialogs.h"
#include "RadiusSchema.h"
#include "TDictionaryEditor.h"
#include "TDictionaryImport.h"
#include "TFormPosition.h"
#include "THdbc.h"
#include "TODBCError.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <sqlext.h>

namespace S = RadiusSchema;

namespace {
// Wraps the name in the question built by askDelete.
const QChar Q = QLatin1Char('"');

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // Turning off auto-default keeps these buttons from becoming the dialog's default, so pressing
    // Enter does not fire a sort or step button.
    b->setAutoDefault(false);
    return b;
}

TOEGrid* grid(const QString& name, QWidget* parent)
{
    auto* g = new TOEGrid(parent);
    g->setObjectName(name);
    // Column 0 becomes the row marker before the caller fills the named columns.
    g->Columns()[0] = TColumn::marker();
    // The custom policy makes the grid emit customContextMenuRequested, which popupOn listens to.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

void popupOn(TOEGrid* g, QMenu* menu)
{
    // The position arrives in viewport coordinates, so it is mapped through the viewport, not the
    // grid, before the menu pops up there.
    QObject::connect(g, &QWidget::customContextMenuRequested, menu,
                     [g, menu](const QPoint& pos) { menu->popup(g->viewport()->mapToGlobal(pos)); });
}

// One tab: a row of sort buttons over the grid.
QVBoxLayout* tabLayout(QWidget* tab, const QList<QPair<QString, std::function<void()>>>& sorts, QObject* ctx)
{
    auto* row = new QHBoxLayout;
    for (const auto& s : sorts) {
        QPushButton* b = button(s.first, tab);
        // ctx is the connection's context object, so these lambdas, which capture the dialog, are
        // disconnected when it is destroyed.
        QObject::connect(b, &QPushButton::clicked, ctx, s.second);
        row->addWidget(b);
    }
    row->addStretch();
    // The layout is returned so the caller can add the grid below the buttons and, on the Values
    // tab, insert the stepper row above them.
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(row);
    return layout;
}

// Reads the cell in the current row, trimmed. An empty or non-numeric cell sets *ok false, which
// callers use to ignore the placeholder row of an empty grid.
int cellInt(TOEGrid* g, int col, bool* ok) { return g->cell(col, g->Row()).trimmed().toInt(ok); }
}  // namespace

// m_editor is owned by the dialog and deleted in the destructor.
TNewAttFrm::TNewAttFrm(QWidget* owner, THdbc* hdbc)
    : QDialog(owner), m_hdbc(hdbc), m_editor(new TDictionaryEditor(hdbc))
{
    setObjectName(QStringLiteral("NewAttFrm"));
    setWindowTitle(QStringLiteral("Configure Attributes, Values and Vendors"));
    PageControl1 = new QTabWidget(this);
    AttributesTab = new QWidget(PageControl1);
    ValuesTab = new QWidget(PageControl1);
    VendorsTab = new QWidget(PageControl1);
    PageControl1->addTab(AttributesTab, QStringLiteral("Attributes"));
    PageControl1->addTab(ValuesTab, QStringLiteral("Values"));
    PageControl1->addTab(VendorsTab, QStringLiteral("Vendors"));

    // ---- Attributes
    OEGrid1 = grid(QStringLiteral("OEGrid1"), AttributesTab);
    TColumns& a = OEGrid1->Columns();
    a[AttIdCol] = TColumn::text(QStringLiteral("ATTID"), 50);
    a[EncodingCol] = TColumn::text(QStringLiteral("Encoding"), 60, true);
    a[NameCol] = TColumn::text(QStringLiteral("Name"), 200, true);
    // Each entry pairs the label shown with the schema type code stored in the column.
    a[TypeCol] = TColumn::combo(QStringLiteral("Type"), 80,
                                {{QStringLiteral("String"), QString::fromLatin1(S::AttType::String)},
                                 {QStringLiteral("IP Address"), QString::fromLatin1(S::AttType::IpAddr)},
                                 {QStringLiteral("Number"), QString::fromLatin1(S::AttType::Integer)},
                                 {QStringLiteral("Date"), QString::fromLatin1(S::AttType::Date)}});
    a[VendorCol] = TColumn::text(QStringLiteral("Vendor"), 140);
    OEGrid1->applyColumns();
    // Each button swaps in the grid query ordered by one column, named through the A and V table
    // aliases that dictionaryGridOrderedBy expects.
    QVBoxLayout* al = tabLayout(AttributesTab,
                                {{QStringLiteral("&ID"), [this] { SortAttributes(QStringLiteral("A.ATTID")); }},
                                 {QStringLiteral("&Name"), [this] { SortAttributes(QStringLiteral("A.ATTName")); }},
                                 {QStringLiteral("&Type"), [this] { SortAttributes(QStringLiteral("A.ATTType")); }},
                                 {QStringLiteral("&Vendor"), [this] { SortAttributes(QStringLiteral("V.VendorName")); }},
                                 {QStringLiteral("&Encoding"), [this] { SortAttributes(QStringLiteral("A.ATTEncoding")); }}},
                                this);
    al->addWidget(OEGrid1, 1);
    AttributesMenu = new QMenu(this);
    AttributesMenu->addAction(QStringLiteral("Add"), this, [this] { AddAttributeClick(); });
    AttributesMenu->addAction(QStringLiteral("Delete"), this, [this] { DeleteAttributeClick(); });
    AttributesMenu->addAction(QStringLiteral("Update"), this, [this] { UpdateAttributesClick(); });
    AttributesMenu->addSeparator();
    // Left empty here; buildVendorMenu fills it from the database.
    ChangeVendor = AttributesMenu->addMenu(QStringLiteral("Change Vendor"));
    AttributesMenu->addSeparator();
    AttributesMenu->addAction(QStringLiteral("Import Dictionary..."), this, [this] { ImportDictionaryClick(); });
    popupOn(OEGrid1, AttributesMenu);

    // ---- Values
    ValuesGrid = grid(QStringLiteral("ValuesGrid"), ValuesTab);
    TColumns& v = ValuesGrid->Columns();
    v[ValuesCol] = TColumn::text(QStringLiteral("Values"), 60);
    v[ValueNameCol] = TColumn::text(QStringLiteral("Value Name"), 200, true);
    v[ValueEncodingCol] = TColumn::text(QStringLiteral("Encoding"), 60);
    v[ValueIdCol] = TColumn::text(QStringLiteral("ID"), 50);
    ValuesGrid->applyColumns();
    QVBoxLayout* vl = tabLayout(ValuesTab,
                                {{QStringLiteral("&Values"), [this] { SortValues(false); }},
                                 {QStringLiteral("&Name"), [this] { SortValues(true); }}},
                                this);
    auto* step = new QHBoxLayout;
    step->addWidget(new QLabel(QStringLiteral("Attribute"), ValuesTab));
    OEEdit1 = new TOEEdit(ValuesTab);
    OEEdit1->setObjectName(QStringLiteral("OEEdit1"));
    // The edit shows the current row of ValueHstmt once Populate links them.
    OEEdit1->setPopulateCol(1);  // ATTName of ValueHstmt
    step->addWidget(OEEdit1, 1);
    PriorButton = button(QStringLiteral("<"), ValuesTab);
    PriorButton->setToolTip(QStringLiteral("Previous User"));
    NextButton = button(QStringLiteral(">"), ValuesTab);
    NextButton->setToolTip(QStringLiteral("Next User"));
    connect(PriorButton, &QPushButton::clicked, this, [this] { PriorButtonClick(); });
    connect(NextButton, &QPushButton::clicked, this, [this] { NextButtonClick(); });
    step->addWidget(PriorButton);
    step->addWidget(NextButton);
    // Index 0 puts the attribute stepper above the sort buttons.
    vl->insertLayout(0, step);
    vl->addWidget(ValuesGrid, 1);
    ValuesMenu = new QMenu(this);
    ValuesMenu->addAction(QStringLiteral("Add "), this, [this] { AddValueClick(); });
    ValuesMenu->addAction(QStringLiteral("Delete"), this, [this] { DeleteValueClick(); });
    ValuesMenu->addAction(QStringLiteral("Update"), this, [this] { UpdateValuesClick(); });
    popupOn(ValuesGrid, ValuesMenu);

    // ---- Vendors
    VendorGrid = grid(QStringLiteral("VendorGrid"), VendorsTab);
    TColumns& d = VendorGrid->Columns();
    d[VendorIdCol] = TColumn::text(QStringLiteral("Vendor ID"), 70);
    d[VendorNameCol] = TColumn::text(QStringLiteral("Vendor Name"), 220, true);
    VendorGrid->applyColumns();
    QVBoxLayout* dl = tabLayout(VendorsTab,
                                {{QStringLiteral("Vendor &ID"), [this] { SortVendors(false); }},
                                 {QStringLiteral("Vendor &Name"), [this] { SortVendors(true); }}},
                                this);
    dl->addWidget(VendorGrid, 1);
    VendorsMenu = new QMenu(this);
    VendorsMenu->addAction(QStringLiteral("Add"), this, [this] { AddVendorClick(); });
    VendorsMenu->addAction(QStringLiteral("Delete"), this, [this] { DeleteVendorClick(); });
    VendorsMenu->addAction(QStringLiteral("Update"), this, [this] { UpdateVendorsClick(); });
    popupOn(VendorGrid, VendorsMenu);

    for (TOEGrid* g : {OEGrid1, ValuesGrid, VendorGrid}) g->setHdbc(hdbc);
    // Queries are only set here; FormCreate runs them once every widget exists.
    OEGrid1->setSQL(QString::fromLatin1(S::DictionaryGrid));
    ValuesGrid->setSQL(QString::fromLatin1(S::ValuesGrid));
    VendorGrid->setSQL(QString::fromLatin1(S::VendorGridById));

    ValueHstmt = new TOEExtHstmt(this);
    ValueHstmt->setObjectName(QStringLiteral("ValueHstmt"));
    ValueHstmt->SetOwnerName(objectName());
    ValueHstmt->SetHdbc(hdbc);
    // Extended fetch on a dynamic cursor lets the stepper move both forward and back.
    ValueHstmt->SetExtendedFetch(true);
    ValueHstmt->SetConcurrencyType(SQL_CONCUR_VALUES);
    ValueHstmt->SetCursorType(SQL_CURSOR_DYNAMIC);
    // Both step directions reload the values grid for the newly current attribute.
    ValueHstmt->AfterNext = [this](TOEExtHstmt*) { valueStepped(); };
    ValueHstmt->AfterPrior = [this](TOEExtHstmt*) { valueStepped(); };

    CloseButton = button(QStringLiteral("&Close"), this);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(640, 460);

    FormPosition1 = new TFormPosition(this, QStringLiteral("NewAttFrm"));
    // Restoring comes after resize, so it is the last step to set the geometry.
    FormPosition1->RestorePosition();
    FormCreate();
}

TNewAttFrm::~TNewAttFrm() { delete m_editor; }

// Catches only std::exception. When a connection is present, its ODBC error object shows the
// failure; otherwise a plain error box carries e.what().
void TNewAttFrm::run(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        if (TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr)
            err->ShowException(e, this);
        else
            Dialogs::error(QString::fromStdString(e.what()), this);
    }
}

void TNewAttFrm::FormCreate()
{
    // Each part on its own: a failure of one leaves the others usable.
    const std::function<void()> parts[] = {
        [this] {
            ValueHstmt->SetSQL(QString::fromLatin1(S::IntegerAttributes));
            ValueHstmt->Prepare();
            ValueHstmt->Populate(ValuesTab);
            ValueHstmt->Execute();
            ValueHstmt->First();
        },
        [this] { buildVendorMenu(); },
        [this] {
            bindValuesParam();
            ValuesGrid->Execute();
        },
        [this] { OEGrid1->Execute(); },
        [this] { VendorGrid->Execute(); },
    };
    // Each part gets its own run, so a part that throws does not stop the ones after it.
    for (const auto& part : parts) run(part);
}

// The parameter is bound by address to m_valueAttId, so valueStepped only has to change the member
// before Execute. SortValues binds again after replacing the query.
void TNewAttFrm::bindValuesParam() { ValuesGrid->BindParam(1, SQL_C_USHORT, &m_valueAttId, SQL_SMALLINT); }

void TNewAttFrm::buildVendorMenu()
{
    // Clearing first keeps a rebuild from doubling the entries. Each action captures its vendor id
    // by value.
    ChangeVendor->clear();
    for (const auto& v : m_editor->Vendors()) {
        const int id = v.first;
        ChangeVendor->addAction(v.second, this, [this, id] { ChangeVendorClick(id); });
    }
}

// Returns false when either prompt is cancelled or the number does not parse, showing errorText in
// that case. *name also serves as the initial prompt text. Example: " 26 " is trimmed to 26, while
// "26a" fails.
bool TNewAttFrm::askNameAndNumber(const QString& caption, const QString& namePrompt, const QString& numberPrompt,
                                  const QString& errorText, const QString& errorCaption, QString* name, int* number)
{
    Dialogs& d = Dialogs::instance();
    if (!d.inputQuery(this, caption, namePrompt, *name)) return false;
    QString text;
    if (!d.inputQuery(this, caption, numberPrompt, text)) return false;
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    if (!ok) d.messageBox(this, errorText, errorCaption, Dialogs::Error, Dialogs::OkOnly);
    return ok;
}

bool TNewAttFrm::askDelete(const QString& caption, const QString& name)
{
    // The question is its caption followed by the quoted name: Delete Vendor "Acme" ?
    return Dialogs::instance().messageBox(this, caption + QLatin1Char(' ') + Q + name + Q + QStringLiteral(" ?"), caption,
                                          Dialogs::Question, Dialogs::YesNo) == Dialogs::Yes;
}

// ---- Attributes ---------------------------------------------------------------

void TNewAttFrm::AddAttributeClick()
{
    QString name;
    int encoding = 0;
    if (!askNameAndNumber(QStringLiteral("New Attribute"), QStringLiteral("Enter the Name for the New Attribute"),
                          QStringLiteral("Enter the Integer Encoding for the New Attribute"),
                          QStringLiteral("Invalid Encoding, Must be an Integer (1234...)"),
                          QStringLiteral("Error Adding Attribute"), &name, &encoding))
        return;
    WaitCursor wait;
    // The add and the reload run separately, so the grid is reloaded even when the add throws.
    run([&] { m_editor->AddAttribute(name, encoding); });
    run([&] { OEGrid1->Execute(); });
}

void TNewAttFrm::DeleteAttributeClick()
{
    const int row = OEGrid1->Row();
    bool ok = false;
    const int id = cellInt(OEGrid1, AttIdCol, &ok);
    // An unparsable id means no real row is selected, so nothing is asked or deleted.
    if (!ok) return;  // the empty row of an empty dictionary
    Dialogs& d = Dialogs::instance();
    if (!askDelete(QStringLiteral("Delete Attribute"), OEGrid1->cell(NameCol, row))) return;
    // Attributes of the standard vendor, compared case-insensitively, need a second confirmation
    // whose default answer is No.
    if (OEGrid1->cell(VendorCol, row).toUpper() == QLatin1String("STANDARD RADIUS") &&
        d.messageBox(this,
                     QStringLiteral("This attribute is part of the Standard RADIUS Attributes.\r\nYou should NOT "
                                    "Delete it.  Delete attribute?"),
                     QStringLiteral("Delete Attribute"), Dialogs::Warning, Dialogs::YesNoDefaultNo) != Dialogs::Yes)
        return;
    WaitCursor wait;
    // Delete and reload share one run, so the reload is skipped when the delete throws.
    run([&] {
        m_editor->DeleteAttribute(id);
        OEGrid1->Execute();
    });
}

void TNewAttFrm::UpdateAttributesClick()
{
    // Writes edits typed into the attribute grid back to the database.
    run([&] { OEGrid1->ApplyUpdates(); });
}

void TNewAttFrm::ChangeVendorClick(int vendorId)
{
    // Negative vendor ids are ignored.
    if (vendorId < 0) return;
    bool ok = false;
    const int id = cellInt(OEGrid1, AttIdCol, &ok);
    if (!ok) return;
    WaitCursor wait;
    run([&] {
        m_editor->ChangeVendor(id, vendorId);
        OEGrid1->Execute();
    });
}

void TNewAttFrm::ImportDictionaryClick()
{
    const QString path = FileDialogs::instance().openFileName(
        this, QStringLiteral("Import Dictionary"), QStringLiteral("Dictionary files (dictionary* *.dict);;All files (*)"));
    if (path.isEmpty()) return;
    // The importer works on the same connection and names this dialog as its owner.
    TDictionaryImport import(m_hdbc);
    import.OwnerName = objectName();
    {
        WaitCursor wait;
        import.Run(path);
        // An import can add attributes and vendors alike, so every view built from them is
        // refreshed.
        run([&] {
            OEGrid1->Execute();
            VendorGrid->Execute();
            buildVendorMenu();
            ValueHstmt->Refresh();  // new integer attributes join the steps
        });
    }
    // The lines of a large file would not fit a box: the first ones of each
    // kind, then their count (qrsdb import-dictionary prints them all).
    const TDictionaryImportReport& r = import.Report();
    // Only the first ImportLinesShown lines of each kind go into the box. The icon is a warning
    // when the report holds errors.
    Dialogs::instance().messageBox(this, r.Text(ImportLinesShown), QStringLiteral("Import Dictionary"),
                                   r.HasErrors() ? Dialogs::Warning : Dialogs::Information, Dialogs::OkOnly);
}

void TNewAttFrm::SortAttributes(const QString& orderColumn)
{
    run([&] {
        // The grid's query is replaced on each sort, then re-run.
        OEGrid1->setSQL(S::dictionaryGridOrderedBy(orderColumn));
        OEGrid1->Execute();
    });
}

// ---- Values -------------------------------------------------------------------

void TNewAttFrm::valueStepped()
{
    // Column 2 of the cursor is the attribute id. toUInt yields 0 for a non-number, and the cast
    // keeps the low 16 bits, so 70000 would become 4464.
    m_valueAttId = SQLUSMALLINT(ValueHstmt->ColString(2).toUInt());
    ValuesGrid->Execute();
}

void TNewAttFrm::NextButtonClick()
{
    // A successful step fires AfterNext or AfterPrior, which reloads the values grid.
    run([&] { ValueHstmt->Next(); });
}

void TNewAttFrm::PriorButtonClick()
{
    run([&] { ValueHstmt->Prior(); });
}

void TNewAttFrm::AddValueClick()
{
    bool ok = false;
    // The attribute comes from the cursor's current row, not the grid. Its encoding in column 3
    // becomes 0 if it does not parse.
    const int attId = ValueHstmt->ColString(2).toInt(&ok);
    if (!ok) return;  // no integer attribute to give a value
    const int attEncoding = ValueHstmt->ColString(3).toInt();
    QString name;
    int value = 0;
    if (!askNameAndNumber(QStringLiteral("New Value"), QStringLiteral("Enter the NAME for the New Value"),
                          QStringLiteral("Enter the Integer Encoding for the New Value"),
                          QStringLiteral("Invalid Encoding, Must be an Integer (1234...)"),
                          QStringLiteral("Error Adding Value"), &name, &value))
        return;
    run([&] {
        // Add and reload share one run, so the grid is reloaded only after a successful add.
        m_editor->AddValue(attId, attEncoding, value, name);
        ValuesGrid->Execute();
    });
}

void TNewAttFrm::DeleteValueClick()
{
    const int row = ValuesGrid->Row();
    bool ok = false, idOk = false;
    const int value = cellInt(ValuesGrid, ValuesCol, &ok);
    // The attribute of the row confirmed, which before the first step need not
    // be the one the "Attribute" edit shows.
    const int attId = cellInt(ValuesGrid, ValueIdCol, &idOk);
    // Both the value and its attribute id must parse; the placeholder row of an empty grid fails
    // here.
    if (!ok || !idOk) return;
    if (!askDelete(QStringLiteral("Delete Attribute Value"), ValuesGrid->cell(ValueNameCol, row))) return;
    run([&] {
        m_editor->DeleteValue(attId, value);
        ValuesGrid->Execute();
    });
}

void TNewAttFrm::UpdateValuesClick()
{
    run([&] { ValuesGrid->ApplyUpdates(); });
}

void TNewAttFrm::SortValues(bool byName)
{
    run([&] {
        // Replacing the query drops the old binding, so the parameter is bound again before
        // executing.
        ValuesGrid->setSQL(QString::fromLatin1(byName ? S::ValuesGridByName : S::ValuesGrid));
        bindValuesParam();
        ValuesGrid->Execute();
    });
}

// ---- Vendors ------------------------------------------------------------------

void TNewAttFrm::AddVendorClick()
{
    QString name;
    int id = 0;
    if (!askNameAndNumber(QStringLiteral("New Value"), QStringLiteral("Enter the NAME for the New Vendor"),
                          QStringLiteral("Enter the Vendor ID"), QStringLiteral("Invalid ID, Must be an Integer (1234...)"),
                          QStringLiteral("Error Adding Vendor"), &name, &id))
        return;
    run([&] {
        // The new vendor must reach the Change Vendor submenu, so the menu is rebuilt along with
        // the grid.
        m_editor->AddVendor(id, name);
        VendorGrid->Execute();
        buildVendorMenu();
    });
}

void TNewAttFrm::DeleteVendorClick()
{
    const int row = VendorGrid->Row();
    bool ok = false;
    const int id = cellInt(VendorGrid, VendorIdCol, &ok);
    if (!ok) return;
    Dialogs& d = Dialogs::instance();
    // The standard vendor is refused before any question is asked.
    if (id == S::StandardVendor) {
        // Refused before asking: the standard attributes and the NAS clients depend on it.
        d.messageBox(this, TDictionaryEditor::StandardVendorRefusal(), QStringLiteral("Delete Vendor"), Dialogs::Error,
                     Dialogs::OkOnly);
        return;
    }
    if (!askDelete(QStringLiteral("Delete Vendor"), VendorGrid->cell(VendorNameCol, row))) return;
    WaitCursor wait;
    // The delete runs apart from the refresh, so the grids and submenu reload even when it throws.
    // The attribute grid is reloaded too, since it shows vendor names.
    run([&] { m_editor->DeleteVendor(id); });
    run([&] {
        VendorGrid->Execute();
        buildVendorMenu();
        OEGrid1->Execute();
    });
}

void TNewAttFrm::UpdateVendorsClick()
{
    // Writes edits typed into the vendor grid back to the database.
    run([&] { VendorGrid->ApplyUpdates(); });
}

void TNewAttFrm::SortVendors(bool byName)
{
    run([&] {
        // Only the ordering changes; the vendor grid has no parameter to rebind.
        VendorGrid->setSQL(QString::fromLatin1(byName ? S::VendorGridByName : S::VendorGridById));
        VendorGrid->Execute();
    });
}

void TNewAttFrm::done(int r)
{
    // Every way of closing passes through done, so the position is saved for each of them.
    FormPosition1->SavePosition();
    QDialog::done(r);
}

void RunAttributesWindow(QWidget* owner, THdbc* hdbc)
{
    TNewAttFrm* form = nullptr;
    {
        // The cursor waits only during construction, which already runs the queries in FormCreate,
        // and is restored before the modal loop starts.
        WaitCursor wait;
        form = new TNewAttFrm(owner, hdbc);
    }
    form->exec();
    // The dialog is deleted as soon as exec returns.
    delete form;
}
