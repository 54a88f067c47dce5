#include "TTableCatalog.h"

#include "EODBCNoTables.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"

#include <sqlext.h>

// Without blanks after the commas: the SQLite driver takes " VIEW" for a type of its own.
const char* const TTableCatalog::TableTypes = "TABLE,VIEW,GLOBAL TEMPORARY,LOCAL TEMPORARY,ALIAS,SYNONYM";

namespace {
SQLCHAR* text(const QByteArray& bytes)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(bytes.constData()));
}
}  // namespace

TTableCatalog::TTableCatalog(THenv* henv) : m_henv(henv) {}

TTableCatalog::~TTableCatalog()
{
    m_stmt.reset();
    m_hdbc.reset();
}

void TTableCatalog::Read(QList<TCatalogTable>& tables)
{
    m_stmt.reset();
    m_hdbc = std::make_unique<THdbc>();
    m_hdbc->setObjectName(QStringLiteral("ODBCTablesHdbc"));
    m_hdbc->SetHenv(m_henv);
    m_hdbc->SetDataSource(DataSource);
    m_hdbc->SetPassword(Password);
    m_hdbc->SetUserName(UserName);
    m_hdbc->Connect();

    m_stmt = std::make_unique<THstmt>();
    THstmt& stmt = *m_stmt;
    stmt.SetOwnerName(QStringLiteral("ODBCTables"));
    stmt.SetHdbc(m_hdbc.get());
    const QStringList names = tableNames(stmt);
    for (const QString& name : names) {
        tables.append(TCatalogTable{name, {}, {}});
        if (ShowColumns) tables.last().Columns = columns(stmt, name);
        if (ShowIndexes) tables.last().Indexes = indexes(stmt, name);
    }
}

QStringList TTableCatalog::tableNames(THstmt& stmt)
{
    stmt.Close();
    const QByteArray types(TableTypes);
    const SQLRETURN rc = SQLTables(stmt.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, text(types), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        // Recorded first, so that the driver's diagnostic is what the user sees.
        try {
            stmt.Error()->Check(&stmt, rc);
        } catch (const std::exception&) {
        }
        throw EODBCNoTables();
    }
    QStringList names;
    while (stmt.FetchNext()) names << stmt.ColString(3);
    stmt.Close();
    return names;
}

QStringList TTableCatalog::columns(THstmt& stmt, const QString& table)
{
    stmt.Close();
    const QByteArray name = table.toUtf8();
    const SQLRETURN rc = SQLColumns(stmt.Handle(), nullptr, 0, nullptr, 0, text(name), SQL_NTS, nullptr, 0);
    QStringList out;
    // A refusal leaves the branch empty; its diagnostic goes with the next call.
    if (!SQL_SUCCEEDED(rc)) return out;
    while (stmt.FetchNext()) out << stmt.ColString(4);
    stmt.Close();
    return out;
}

QStringList TTableCatalog::indexes(THstmt& stmt, const QString& table)
{
    stmt.Close();
    const QByteArray name = table.toUtf8();
    const SQLRETURN rc =
        SQLStatistics(stmt.Handle(), nullptr, 0, nullptr, 0, text(name), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    stmt.Error()->Check(&stmt, rc);
    QStringList out;
    // Row 0 of TYPE is the table's own statistics; an index of several columns
    // is listed once, at its first column.
    while (stmt.FetchNext())
        if (stmt.ColString(7) != QLatin1String("0") && stmt.ColString(8) == QLatin1String("1"))
            out << stmt.ColString(6);
    stmt.Close();
    return out;
}
