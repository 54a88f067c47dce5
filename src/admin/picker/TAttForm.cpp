/*
 * Runs the attribute picker: a read-only grid of attributes, a second grid of the selected
 * attribute's named values, three sort buttons and a popup menu with the vendor filter and
 * Refresh. Construction builds the widgets and restores the window position. FormCreate then binds
 * the values statement, hooks row changes, builds and restores the filter menu, reads nonattr.txt
 * and loads the list by name. Sorting, filtering and Refresh all reload through LoadList, which
 * rebuilds the statement from m_order and the filter's clause; m_lastRow remembers whose values
 * are shown and is reset to force a refetch.
 */
#include "TAttForm.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "InstanceDir.h"
#include "RadiusSchema.h"
#include "TFormPosition.h"
#include "TGridDelegate.h"
#include "THstmt.h"
#include "TNewReg.h"
#include "TODBCError.h"
#include "TOEGrid.h"
#include "WaitCursor.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
namespace S = RadiusSchema;

// Draws the rows of attributes that cannot be given to a user in grey.
class TNonAttributeDelegate : public TGridDelegate {
public:
    // Holds a reference to the form's NonAttributes, so painting sees the list that
    // loadNonAttributes fills later.
    TNonAttributeDelegate(TOEGrid* grid, const QStringList& names) : TGridDelegate(grid), m_grid(grid), m_names(names) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        // The model row is shifted by the fixed rows into the grid's own row numbering. With one
        // fixed row, model row 0 is grid row 1.
        const int row = index.row() + m_grid->FixedRows();
        // Column 1 holds the attribute name, which is compared exactly with each line of
        // nonattr.txt.
        if (m_names.contains(m_grid->cell(1, row))) opt.palette.setColor(QPalette::Text, QColor(128, 128, 128));
        TGridDelegate::paint(p, opt, index);
    }

private:
    TOEGrid* m_grid;
    const QStringList& m_names;
};

// Not auto-default, so pressing Enter in the window does not trigger a sort.
QPushButton* sortButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TAttForm::TAttForm(THdbc* hdbc, QWidget* parent) : QDialog(parent), m_hdbc(hdbc)
{
    setObjectName(QStringLiteral("AttForm"));
    setWindowTitle(QStringLiteral("Choose Attribute, Double Click on Entry to Add to List"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);

    OEGrid1 = new TOEGrid(this);
    OEGrid1->setObjectName(QStringLiteral("OEGrid1"));
    OEGrid1->setFixedCols(0);
    // Read-only, so a double click chooses an entry instead of starting an edit.
    OEGrid1->setEditingAllowed(false);
    TColumns& c1 = OEGrid1->Columns();
    // Width 0 hides the ID, yet ShowValues and Choose still read it from column 0.
    c1[0] = TColumn::text(QStringLiteral("Att ID"), 0);
    c1[1] = TColumn::text(QStringLiteral("Attribute Name"), 170);
    c1[2] = TColumn::text(QStringLiteral("Type"), 60);
    c1[3] = TColumn::text(QStringLiteral("Vendor"), 120);
    OEGrid1->applyColumns();
    OEGrid1->setItemDelegate(new TNonAttributeDelegate(OEGrid1, NonAttributes));

    OEGrid2 = new TOEGrid(this);
    OEGrid2->setObjectName(QStringLiteral("OEGrid2"));
    OEGrid2->setFixedCols(0);
    OEGrid2->setEditingAllowed(false);
    TColumns& c2 = OEGrid2->Columns();
    c2[0] = TColumn::text(QStringLiteral("Value"), 60);
    c2[1] = TColumn::text(QStringLiteral("Value Name"), 180);
    OEGrid2->applyColumns();
    // Both grids share the connection. A double click in either one chooses, using the current
    // rows of both.
    for (TOEGrid* g : {OEGrid1, OEGrid2}) {
        g->setHdbc(hdbc);
        connect(g, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    }

    AttributeButton = sortButton(QStringLiteral("&Attribute"), this);
    EncodingButton = sortButton(QStringLiteral("&Encoding"), this);
    VendorButton = sortButton(QStringLiteral("&Vendor"), this);
    connect(AttributeButton, &QPushButton::clicked, this, [this] { SortBy(QStringLiteral("A.ATTName")); });
    // The Encoding button orders the list by the type column.
    connect(EncodingButton, &QPushButton::clicked, this, [this] { SortBy(QStringLiteral("A.ATTType")); });
    connect(VendorButton, &QPushButton::clicked, this, [this] { SortBy(QStringLiteral("V.VendorName")); });

    PopupMenu1 = new QMenu(this);
    FilterOut = PopupMenu1->addMenu(QStringLiteral("Filter Out"));
    Refresh1 = PopupMenu1->addAction(QStringLiteral("Refresh"), this, [this] { RefreshClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    OEGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from whichever widget asked for it.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(OEGrid1)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { PopupMenu1->popup(w->mapToGlobal(pos)); });

    auto* sorts = new QHBoxLayout;
    sorts->addWidget(AttributeButton);
    sorts->addWidget(EncodingButton);
    sorts->addWidget(VendorButton);
    sorts->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(OEGrid1, 3);
    grids->addWidget(OEGrid2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sorts);
    layout->addLayout(grids);
    resize(640, 420);

    FormPosition1 = new TFormPosition(this, QStringLiteral("AttForm"));
    // The position is restored before FormCreate runs. The result is kept so the opener places the
    // window only when nothing was stored.
    m_positionRestored = FormPosition1->RestorePosition();
    FormCreate();
}

TAttForm::~TAttForm()
{
    try {
        // Both the clause and the checked indexes are written, although FormCreate reads back only
        // the indexes.
        TNewReg reg(ConfigFamily::Console);
        reg.WriteString(ConfigValues::FilterText.sectionName(), ConfigValues::FilterText.identName(), FilterClause());
        reg.WriteString(ConfigValues::FilterItems.sectionName(), ConfigValues::FilterItems.identName(),
                        Filter.itemsText());
    } catch (const std::exception&) {
        // The filters are a convenience; an unwritable key only loses them.
    }
}

QString TAttForm::NonAttributesFile() { return InstanceDir::file(QStringLiteral("nonattr.txt")); }

void TAttForm::report(const std::exception& e)
{
    if (m_hdbc && m_hdbc->Error()) m_hdbc->Error()->ShowException(e, this);
}

void TAttForm::bindValues()
{
    OEGrid2->setSQL(QLatin1String(S::PickerValues));
    // Binds the address of m_attParam, so each Execute uses the value ShowValues set just before
    // it. The binding must be renewed after the statement is released, as Reopen does.
    OEGrid2->BindParam(1, SQL_C_USHORT, &m_attParam, SQL_SMALLINT);
}

void TAttForm::FormCreate()
{
    bindValues();
    // Any change of current row, by keyboard or mouse, shows that row's values.
    connect(OEGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (cur.isValid()) ShowValues(cur.row() + OEGrid1->FixedRows());
            });
    buildFilterMenu();
    // The stored clause is not run: the checked entries make it again.
    try {
        TNewReg reg(ConfigFamily::Console);
        // Must follow buildFilterMenu, because restore only touches entries that setItems created.
        // An unreadable key leaves them all unchecked.
        Filter.restore(reg.ReadString(ConfigValues::FilterItems));
    } catch (const std::exception&) {
    }
    const QList<QAction*> items = FilterOut->actions();
    // Bounded by both counts, so the menu and the filter cannot go out of step.
    for (int i = 0; i < items.size() && i < Filter.count(); ++i) items[i]->setChecked(Filter.isChecked(i));
    loadNonAttributes();
    SortBy(QStringLiteral("A.ATTName"));
}

void TAttForm::buildFilterMenu()
{
    // The Ascend entry comes first, so index 0 in the saved Items always means it. Vendor values
    // and captions follow in the statement's order and are kept parallel.
    QList<int> values{TAttributeFilter::AscendItem};
    QStringList captions{QStringLiteral("Ascend Extensions")};
    THstmt list(nullptr);
    list.SetHdbc(m_hdbc);
    list.SetOwnerName(objectName());
    try {
        // A false result leaves only the Ascend entry in the menu.
        if (list.ExecSQL(QLatin1String(S::VendorMenu)))
            while (list.FetchNext()) {
                values << list.ColString(1).toInt();
                captions << list.ColString(2);
            }
    } catch (const std::exception& e) {
        report(e);  // while the failing statement still holds its diagnostic
    }
    // Released on every path, whether the fetch finished or failed.
    list.Release();
    Filter.setItems(values);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = FilterOut->addAction(captions.at(i));
        a->setCheckable(true);
        // Qt toggles a checkable action itself; FilterItemClick then sets the check from the
        // filter, keeping the two equal.
        connect(a, &QAction::triggered, this, [this, i] { FilterItemClick(i); });
    }
}

void TAttForm::loadNonAttributes()
{
    NonAttributes.clear();
    QFile f(NonAttributesFile());
    if (!f.open(QIODevice::ReadOnly)) return;  // every attribute may then be given
    // Lines are split on LF and a trailing CR is dropped, so CRLF files read the same. Blank lines
    // are skipped, and any other whitespace stays part of the name.
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) NonAttributes << QString::fromUtf8(line);
    }
}

void TAttForm::LoadList()
{
    try {
        // The clause is made from the current checks each time, never from the saved text.
        OEGrid1->setSQL(S::pickerListOrderedBy(FilterClause(), m_order));
        OEGrid1->Execute();
    } catch (const std::exception& e) {
        report(e);
    }
}

void TAttForm::SortBy(const QString& orderColumn)
{
    m_order = orderColumn;
    // Resetting m_lastRow makes the next ShowValues refetch, even if the same row number now holds
    // another attribute.
    m_lastRow = 0;
    LoadList();
}

void TAttForm::FilterItemClick(int index)
{
    // Indexes outside the entries are ignored.
    if (index < 0 || index >= Filter.count()) return;
    Filter.toggle(index);
    FilterOut->actions().at(index)->setChecked(Filter.isChecked(index));
    m_lastRow = 0;
    LoadList();
}

void TAttForm::ShowValues(int row)
{
    if (row == m_lastRow) return;
    bool ok = false;
    const int id = OEGrid1->cell(0, row).toInt(&ok);
    // The range matches the unsigned 16-bit parameter. For example, "70000" or a blank cell leaves
    // the values grid as it was.
    if (!ok || id < 0 || id > 65535) return;  // not an attribute row: the values stay
    OEGrid2->clearRows(OEGrid2->FixedRows(), OEGrid2->FixedRows());
    m_attParam = quint16(id);
    try {
        OEGrid2->Execute();
    } catch (const std::exception& e) {
        report(e);
    }
    // Set even when Execute threw, so that row is not retried until a sort, filter or refresh
    // resets it.
    m_lastRow = row;
}

void TAttForm::Choose()
{
    const int row = OEGrid1->Row();
    // The name is checked before the ID, so a listed name is refused whatever its ID.
    if (NonAttributes.contains(OEGrid1->cell(1, row))) {
        Dialogs::instance().messageBox(this,
                                       QStringLiteral("The attribute you have selected can not be assigned to a "
                                                      "user,\n\rplease choose an appropriate attribute or press cancel."),
                                       windowTitle(), Dialogs::Information, Dialogs::OkOnly);
        return;
    }
    bool ok = false;
    const int id = OEGrid1->cell(0, row).toInt(&ok);
    if (!ok || id < 0 || id > 65535) return;
    int value = -1;
    const int first = OEGrid2->FixedRows();
    // A value is taken only when the values grid has a first data row. The current row is raised
    // to at least that row, and a non-numeric or negative cell leaves -1.
    if (!OEGrid2->cell(0, first).isEmpty()) {
        const int vrow = qMax(first, OEGrid2->Row());
        bool vok = false;
        const int v = OEGrid2->cell(0, vrow).toInt(&vok);
        if (vok && v >= 0) value = v;
    }
    emit attributeChosen(id, value);
}

void TAttForm::RefreshClick()
{
    m_lastRow = 0;
    LoadList();
    // After the reset, the current row's values are fetched again even if the row did not move.
    ShowValues(OEGrid1->Row());
}

void TAttForm::Reopen()
{
    // The values statement and its parameter are bound again before anything runs on the grids.
    bindValues();
    RefreshClick();
}

void TAttForm::done(int result)
{
    // Saving here covers every way the window closes.
    FormPosition1->SavePosition();
    QDialog::done(result);
}
