/*
 * Builds the table tree by running a TTableCatalog with the widget's data source, credentials and
 * Show flags. It then adds one top node per table, with Columns and Indexes branches under it. A
 * failure is shown rather than raised, and the tree is built from whatever the catalogue read
 * before it. Table, Column and Text read the first selected node.
 */
#include "TODBCTables.h"

#include "EODBCNoHenv.h"
#include "EODBCNoTables.h"
#include "TCatalogTable.h"
#include "THenv.h"
#include "TTableCatalog.h"

#include <QHeaderView>
#include <QStyle>

const QString TODBCTables::ColumnsBranch = QStringLiteral("Columns");
const QString TODBCTables::IndexesBranch = QStringLiteral("Indexes");

TODBCTables::TODBCTables(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TODBCTables::SetDataSource(const QString& name)
{
    m_dataSource = name;
    // Without an environment the name is only stored; SetHenv does not rebuild, so Refresh must
    // follow it.
    if (m_henv) Refresh();
}

void TODBCTables::Refresh()
{
    if (!m_henv) throw EODBCNoHenv();
    QList<TCatalogTable> tables;
    TTableCatalog catalog(m_henv);
    catalog.DataSource = m_dataSource;
    catalog.Password = m_password;
    catalog.UserName = m_userName;
    catalog.ShowColumns = ShowColumns;
    catalog.ShowIndexes = ShowIndexes;

    // Painting stays off while the tree is cleared and refilled; both catch blocks fall through,
    // so it is always turned back on below.
    setUpdatesEnabled(false);
    clear();
    try {
        catalog.Read(tables);
    } catch (const EODBCNoTables&) {
        // The driver's diagnostic, not the exception's own text.
        m_henv->Error()->GetError();
        m_henv->Error()->ShowError(this);
    } catch (const std::exception& e) {
        m_henv->Error()->ShowException(e, this);
    }

    // Tables and branches use the folder picture, columns and indexes the file picture.
    const QIcon tableIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leafIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // A branch is added even for an empty list, so a table whose columns were refused still shows
    // an empty Columns branch.
    auto addBranch = [&](QTreeWidgetItem* parent, const QString& caption, const QStringList& names) {
        auto* branch = new QTreeWidgetItem(parent, QStringList(caption));
        branch->setIcon(0, tableIcon);
        for (const QString& n : names) new QTreeWidgetItem(branch, QStringList(n));
        for (int i = 0; i < branch->childCount(); ++i) branch->child(i)->setIcon(0, leafIcon);
    };
    for (const TCatalogTable& t : tables) {
        auto* top = new QTreeWidgetItem(this, QStringList(t.Name));
        top->setIcon(0, tableIcon);
        if (ShowColumns) addBranch(top, ColumnsBranch, t.Columns);
        if (ShowIndexes) addBranch(top, IndexesBranch, t.Indexes);
    }
    setUpdatesEnabled(true);
}

QTreeWidgetItem* TODBCTables::selected() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QString TODBCTables::Table() const
{
    QTreeWidgetItem* item = selected();
    if (!item) return QString();
    while (item->parent()) item = item->parent();
    return item->text(0);
}

QString TODBCTables::Column() const
{
    // A column sits under a "Columns" branch, never at the top (a table may be called Columns).
    QTreeWidgetItem* item = selected();
    // The grandparent test keeps to nodes two levels down: a top-level table named Columns, or
    // that table's own Columns branch, gives empty.
    if (!item || !item->parent() || !item->parent()->parent() || item->parent()->text(0) != ColumnsBranch)
        return QString();
    return item->text(0);
}

QString TODBCTables::Text() const
{
    QTreeWidgetItem* item = selected();
    return item ? item->text(0) : QString();
}
