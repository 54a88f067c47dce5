#pragma once
// Drop-down list of the data sources the ODBC driver manager knows, sorted by
// name, no free text. A pick by the user calls OnChange and then, with
// AutoUpdate, shows the picked data source in TableList.
#include <QComboBox>
#include <QPointer>

#include <functional>

#include "THenv.h"
class TODBCTables;

class TODBCDataSources : public QComboBox {
    Q_OBJECT
public:
    explicit TODBCDataSources(QWidget* parent = nullptr);

    THenv* Henv() const { return m_henv; }
    // Fills the list; raises EODBCNoHenv for none.
    void SetHenv(THenv* henv);

    // The selected name (empty when the list is empty).
    QString DataSource() const { return currentText(); }
    // Selects the name, found without regard to letter case; this is not a
    // user selection. Raises EODBCNoSuchDataSource for a name not listed.
    void SetDataSource(const QString& name);

    TODBCTables* TableList() const { return m_tableList; }
    void SetTableList(TODBCTables* tables) { m_tableList = tables; }

    bool AutoUpdate = true;
    // The owning window's selection handler; runs before TableList is updated.
    std::function<void()> OnChange;

    // Lists the data sources again and selects the first.
    void Refresh();

private:
    void userSelected();

    QPointer<THenv> m_henv;
    QPointer<TODBCTables> m_tableList;
};
