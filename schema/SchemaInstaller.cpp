/*
 * Puts the built-in schema into a database through one RawOdbcSession. install picks the dialect
 * from the driver's product name, runs that dialect's data definition, applies migrate and seeds
 * the tables, all in one transaction that is rolled back on any exception. The list of created
 * tables comes from comparing the catalogue before and after. The two installOn entry points clear
 * the previous report and error, open the session and turn any RawOdbcError into errorText.
 * writeDefaultFiles does not touch the database.
 */
#include "SchemaInstaller.h"

#include "RadiusSchema.h"
#include "RawOdbcSession.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {
// Upper-casing lets the before and after sets be compared whatever case the driver reports names
// in; names that differ only in case collapse into one entry.
QSet<QString> upperSet(const QStringList& names)
{
    QSet<QString> s;
    for (const QString& n : names) s.insert(n.toUpper());
    return s;
}
}  // namespace

SchemaInstaller::Dialect SchemaInstaller::dialectFor(const QString& dbmsName)
{
    const QString n = dbmsName.toLower();
    if (n.contains(QLatin1String("sqlite"))) return Dialect::SQLite;
    if (n.contains(QLatin1String("postgres"))) return Dialect::PostgreSQL;
    return Dialect::Unknown;
}

// A missing or unreadable resource yields an empty string, which statements() turns into no
// statements at all, so it is not reported as an error.
QString SchemaInstaller::resourceText(const QString& name)
{
    QFile f(QStringLiteral(":/schema/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString SchemaInstaller::dataDefinition(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return resourceText(QStringLiteral("sqlite.sql"));
    case Dialect::PostgreSQL: return resourceText(QStringLiteral("postgresql.sql"));
    case Dialect::Unknown: break;
    }
    return {};
}

QString SchemaInstaller::seedScript() { return resourceText(QStringLiteral("seed.sql")); }

SchemaInstaller::Report SchemaInstaller::install(RawOdbcSession& session)
{
    Report r;
    r.dbms = session.dbmsName();
    const Dialect dialect = dialectFor(r.dbms);
    if (dialect == Dialect::Unknown)
        throw RawOdbcError(QStringLiteral("The database \"%1\" is not supported; use SQLite or PostgreSQL.")
                               .arg(r.dbms));

    const QSet<QString> before = upperSet(session.tableNames());

    // One transaction: a failure leaves the database as it was.
    session.setAutoCommit(false);
    try {
        for (const QString& st : SqlScript::statements(dataDefinition(dialect))) session.exec(st);
        migrate(session, dialect, r);

        const QString attdb = QLatin1String(RadiusSchema::AttDb::Table);
        // Seeding is considered only while the attribute dictionary table is empty, so a filled
        // dictionary skips the whole seed.
        if (session.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + attdb).toLongLong() == 0) {
            // Rows per table, in the order the seed lists them.
            QStringList order;
            // QMap iterates in key order, so the separate order list keeps the seed's own order:
            // inserts into B, A, B give order [B, A], with two statements for B.
            QMap<QString, QStringList> rows;
            for (const QString& st : SqlScript::statements(seedScript())) {
                const QString table = SqlScript::insertTarget(st);
                if (table.isEmpty()) continue;
                if (!rows.contains(table)) order << table;
                rows[table] << st;
            }
            // A table someone already filled keeps its rows.
            for (const QString& table : order) {
                if (session.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong() != 0) continue;
                for (const QString& st : rows.value(table)) session.exec(st);
                r.seededTables << table;
            }
        }
        session.commit();
    } catch (...) {
        // rollback never throws, so the exception rethrown is the original one, and autocommit is
        // restored on both paths.
        session.rollback();
        session.setAutoCommit(true);
        throw;
    }
    session.setAutoCommit(true);

    const QSet<QString> after = upperSet(session.tableNames());
    // Only names in allTables that are spelled in upper case can match the upper-cased sets.
    for (const QString& t : RadiusSchema::allTables())
        if (!before.contains(t) && after.contains(t)) r.createdTables << t;
    return r;
}

// Both queries upper-case the stored names and compare them with the upper-cased arguments, so
// case does not matter. scalar gives an empty string when no row matches, and that is how a
// missing column shows.
QString SchemaInstaller::columnType(RawOdbcSession& session, Dialect dialect, const QString& table,
                                    const QString& column)
{
    // Names of this program's own tables, never outside text.
    const QString sql =
        dialect == Dialect::SQLite
            ? QStringLiteral("SELECT LOWER(type) FROM pragma_table_info('%1') WHERE UPPER(name) = '%2'")
            : QStringLiteral("SELECT LOWER(data_type) FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND UPPER(table_name) = '%1' AND UPPER(column_name) = '%2'");
    return session.scalar(sql.arg(table.toUpper(), column.toUpper()));
}

void SchemaInstaller::migrate(RawOdbcSession& session, Dialect dialect, Report& report)
{
    namespace V = RadiusSchema::Vendor;
    const QString vendor = QLatin1String(V::Table);
    if (columnType(session, dialect, vendor, QLatin1String(V::VendorFormat)).isEmpty()) {
        session.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(16) NOT NULL DEFAULT '%3'")
                         .arg(vendor, QLatin1String(V::VendorFormat), QLatin1String(V::DefaultFormat)));
        report.migratedColumns << vendor + QLatin1Char('.') + QLatin1String(V::VendorFormat);
    }
    // A 32-bit identity runs out after two thousand million log rows, and
    // emptying a log does not start it again. SQLite's row ids are 64-bit.
    if (dialect != Dialect::PostgreSQL) return;
    for (const RadiusSchema::Log log : {RadiusSchema::Log::Error, RadiusSchema::Log::Request,
                                        RadiusSchema::Log::Accept, RadiusSchema::Log::Challenge}) {
        const QString table = RadiusSchema::logTable(log);
        // Only a column reported as "integer" is widened; "bigint", or an empty result for a
        // missing table or column, is left alone, so a second run does nothing.
        if (columnType(session, dialect, table, QStringLiteral("RequestID")) != QLatin1String("integer")) continue;
        // The identity's sequence takes the column's type with it.
        session.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN RequestID TYPE BIGINT").arg(table));
        report.migratedColumns << table + QStringLiteral(".RequestID");
    }
}

// report_ is assigned only on success. Only RawOdbcError is caught; any other exception leaves the
// function.
bool SchemaInstaller::runGuarded(RawOdbcSession& session)
{
    try {
        report_ = install(session);
        return true;
    } catch (const RawOdbcError& e) {
        error_ = e.text;
    }
    return false;
}

bool SchemaInstaller::installOnDataSource(const QString& dsn, const QString& user, const QString& password)
{
    // Cleared first so the results of an earlier call never survive a failure of this one.
    report_ = {};
    error_.clear();
    try {
        RawOdbcSession s;
        s.connectDataSource(dsn, user, password);
        return runGuarded(s);
    } catch (const RawOdbcError& e) {
        error_ = e.text;
    }
    return false;
}

bool SchemaInstaller::installWithConnectionString(const QString& connectionString)
{
    report_ = {};
    error_.clear();
    try {
        RawOdbcSession s;
        s.connectString(connectionString);
        return runGuarded(s);
    } catch (const RawOdbcError& e) {
        error_ = e.text;
    }
    return false;
}

// Existing files are skipped and never overwritten, and NewOnly makes open fail if one appears
// between the check and the open. written and error may be null. The loop stops at the first
// failure; files written before it stay and are listed.
bool SchemaInstaller::writeDefaultFiles(const QString& dir, QStringList* written, QString* error)
{
    // name in the instance directory -> content
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("blocked.txt"), QByteArray()},
        {QStringLiteral("nonattr.txt"), resourceText(QStringLiteral("nonattr.txt")).toUtf8()},
    };
    for (const auto& [name, content] : files) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo::exists(path)) continue;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
            return false;
        }
        // Empty content writes zero bytes, which equals its size, so the empty blocked.txt counts
        // as written.
        if (f.write(content) != content.size() || !f.flush()) {
            if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
            f.remove();  // no half-written defaults
            return false;
        }
        f.close();
        if (written) *written << path;
    }
    return true;
}
