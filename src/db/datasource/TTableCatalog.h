#pragma once
// Reads the tables of one data source with their columns and indexes through
// the catalogue calls, on a connection of its own that lives for one Read.
#include "TCatalogTable.h"

#include <QList>
#include <QString>

#include <memory>

class THdbc;
class THenv;
class THstmt;

class TTableCatalog {
public:
    explicit TTableCatalog(THenv* henv);
    // Releases the connection; until then a failure's diagnostic stays readable.
    ~TTableCatalog();

    QString DataSource;
    QString UserName;
    QString Password;
    bool ShowColumns = true;
    bool ShowIndexes = true;

    // Appends to tables as it reads, so after a failure they hold what was read
    // so far. Raises the layer's exceptions for a failed connection and
    // EODBCNoTables when the tables cannot be listed. A driver that refuses
    // the columns of one table leaves that table without columns.
    void Read(QList<TCatalogTable>& tables);

    // The type list asked of SQLTables.
    static const char* const TableTypes;

private:
    QStringList tableNames(THstmt& stmt);
    QStringList columns(THstmt& stmt, const QString& table);
    QStringList indexes(THstmt& stmt, const QString& table);

    THenv* m_henv;
    std::unique_ptr<THdbc> m_hdbc;
    std::unique_ptr<THstmt> m_stmt;
};
