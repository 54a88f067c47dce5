/*
 * Reads a data source's keys from odbc.ini through the installer API and builds a message naming
 * the data source and its database.
 */
#include "TDataSourceConfig.h"

#include <QByteArray>

#include <odbcinst.h>

QString TDataSourceConfig::Value(const QString& dataSource, const QString& key, unsigned short configMode)
{
    // The current config mode is saved and restored around the lookup, so only this read uses
    // configMode.
    UWORD saved = ODBC_BOTH_DSN;
    SQLGetConfigMode(&saved);
    SQLSetConfigMode(configMode);
    QByteArray buf(4096, '\0');
    const int n = SQLGetPrivateProfileString(dataSource.toUtf8().constData(), key.toUtf8().constData(), "",
                                             buf.data(), buf.size(), "odbc.ini");
    SQLSetConfigMode(saved);
    // Nothing read, as for an absent key, gives an empty string.
    return n > 0 ? QString::fromUtf8(buf.constData()) : QString();
}

QString TDataSourceConfig::Describe(const QString& dataSource)
{
    const QString database = Value(dataSource, QStringLiteral("Database"));
    const QString name = QStringLiteral("Data source \"%1\"").arg(dataSource);
    return database.isEmpty() ? name : QStringLiteral("%1 (database %2)").arg(name, database);
}
