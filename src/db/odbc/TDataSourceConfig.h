#pragma once
// What the driver manager's configuration says of a data source (user data
// sources first, then system ones), for messages that name what a connection
// tried: a failed connect names the data source and its database.
#include <QString>

class TDataSourceConfig {
public:
    // A key of the data source's section; empty when the key or the data source is absent.
    // configMode is odbcinst's: ODBC_BOTH_DSN (0), or ODBC_USER_DSN / ODBC_SYSTEM_DSN for one odbc.ini only.
    static QString Value(const QString& dataSource, const QString& key, unsigned short configMode = 0);
    // "Data source "NAME" (database FILE)", or without the database when none is configured.
    static QString Describe(const QString& dataSource);
};
