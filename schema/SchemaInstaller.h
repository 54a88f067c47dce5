#pragma once
// Creates the RADIUS database's tables where they are missing and seeds the
// attribute dictionary while it is empty, on any ODBC data source whose
// database is SQLite or PostgreSQL. Running it again changes nothing. The
// data definition and the seed are built into the program (Qt resources
// under ":/schema/"), so neither the tool nor the tests need file paths.
#include <QString>
#include <QStringList>

class RawOdbcSession;

class SchemaInstaller {
public:
    enum class Dialect { Unknown, SQLite, PostgreSQL };

    struct Report {
        QString dbms;               // product name the driver reported
        QStringList createdTables;  // tables that were missing
        QStringList seededTables;   // tables that received the seed rows
        QStringList migratedColumns;  // "TABLE.Column" added or widened in an existing table
        bool changed() const
        {
            return !createdTables.isEmpty() || !seededTables.isEmpty() || !migratedColumns.isEmpty();
        }
    };

    // By data source name with the given credentials.
    bool installOnDataSource(const QString& dsn, const QString& user, const QString& password);
    // By a full ODBC connection string ("Driver=...;Database=...").
    bool installWithConnectionString(const QString& connectionString);
    // On a connection the caller opened; throws RawOdbcError.
    Report install(RawOdbcSession& session);

    const Report& report() const { return report_; }
    QString errorText() const { return error_; }

    static Dialect dialectFor(const QString& dbmsName);
    static QString resourceText(const QString& name);  // contents of ":/schema/" + name
    static QString dataDefinition(Dialect dialect);
    static QString seedScript();

    // Files the console keeps in its instance directory, written only when
    // missing: an empty blocked address list and the default attribute filter
    // list. Returns false with a message when a file cannot be written.
    static bool writeDefaultFiles(const QString& dir, QStringList* written, QString* error);

private:
    bool runGuarded(RawOdbcSession& session);
    // Brings tables made by an earlier version to the present shape; each step
    // runs only where the old shape is still there.
    static void migrate(RawOdbcSession& session, Dialect dialect, Report& report);
    // The column's declared type, lower case; empty when the table has no such column.
    static QString columnType(RawOdbcSession& session, Dialect dialect, const QString& table, const QString& column);

    Report report_;
    QString error_;
};
