#pragma once
// Tree of the tables and views of one data source: under each a "Columns"
// branch with its columns and an "Indexes" branch with its indexes. Labels
// cannot be edited. Setting DataSource (with Henv set) rebuilds the tree on a
// connection made for that purpose alone.
#include <QPointer>
#include <QTreeWidget>

#include "THenv.h"

class TODBCTables : public QTreeWidget {
    Q_OBJECT
public:
    explicit TODBCTables(QWidget* parent = nullptr);

    THenv* Henv() const { return m_henv; }
    void SetHenv(THenv* henv) { m_henv = henv; }
    QString DataSource() const { return m_dataSource; }
    void SetDataSource(const QString& name);
    QString UserName() const { return m_userName; }
    void SetUserName(const QString& v) { m_userName = v; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& v) { m_password = v; }
    bool ShowColumns = true;
    bool ShowIndexes = true;

    // The top-level node above (or at) the selection; empty without one.
    QString Table() const;
    // The selected node when it is a column; empty otherwise.
    QString Column() const;
    // The selected node's text; empty without a selection.
    QString Text() const;
    QString FullConnectString() const { return QString(); }

    // Rebuilds the tree for DataSource (raises EODBCNoHenv without Henv). A failure shows the driver's diagnostic;
    // the tree keeps the tables read before it.
    void Refresh();

    static const QString ColumnsBranch;
    static const QString IndexesBranch;

private:
    QTreeWidgetItem* selected() const;

    QPointer<THenv> m_henv;
    QString m_dataSource, m_userName, m_password;
};
