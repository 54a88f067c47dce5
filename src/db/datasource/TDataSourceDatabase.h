#pragma once
// Which database a data source points to, as its entry in odbc.ini (user or
// system) names it: the driver and either the database file or the server's
// host, port and database. The administrator reads it to know what is being
// edited; the password of the entry is never read.
#include <QString>

class TDataSourceDatabase {
public:
    QString Driver;
    QString File;      // a file-based driver's database file
    QString Host;      // a server's host name or socket directory
    QString Port;
    QString Database;  // the database on that server
    bool Configured = false;

    // Reads the entry of dsn; Configured stays false when there is none.
    static TDataSourceDatabase Of(const QString& dsn);

    // "driver SQLite3, file /var/lib/radius.db",
    // "driver PostgreSQL, host db1, port 5432, database radius" (parts that
    // are not set are left out), or "not a configured data source".
    QString Description() const;
    // Of(dsn).Description().
    static QString Describe(const QString& dsn);
};
