/*
 * Fills a combo box with the driver manager's data source names, sorted, and reacts only to picks
 * by the user. A pick calls OnChange and then, with AutoUpdate and a table list set, rebuilds that
 * list for the picked source.
 */
#include "TODBCDataSources.h"

#include "EODBCNoSuchDataSource.h"
#include "TDataSourceNames.h"
#include "THenv.h"
#include "TODBCTables.h"
#include "WaitCursor.h"

TODBCDataSources::TODBCDataSources(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // activated() comes only from the user, never from SetDataSource or Refresh.
    connect(this, &QComboBox::activated, this, &TODBCDataSources::userSelected);
}

void TODBCDataSources::SetHenv(THenv* henv)
{
    m_henv = henv;
    Refresh();
}

void TODBCDataSources::Refresh()
{
    const QStringList names = TDataSourceNames::Sorted(m_henv);
    clear();
    addItems(names);
    // This selection does not emit activated, so OnChange is not called for it.
    if (count() > 0) setCurrentIndex(0);
}

void TODBCDataSources::SetDataSource(const QString& name)
{
    const int i = findText(name, Qt::MatchFixedString);  // fixed-string matching ignores case
    if (i < 0) throw EODBCNoSuchDataSource(name);
    setCurrentIndex(i);
}

void TODBCDataSources::userSelected()
{
    // The wait cursor covers OnChange and the table list's rebuild, which opens a connection to
    // the data source.
    WaitCursor hourglass;
    if (OnChange) OnChange();
    if (AutoUpdate && m_tableList) m_tableList->SetDataSource(DataSource());
}
