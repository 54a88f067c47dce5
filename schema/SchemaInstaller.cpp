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

        const QString attdb = QLatin1String(RadiusSchema::AttDb::Table);
        if (session.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + attdb).toLongLong() == 0) {
            // Rows per table, in the order the seed lists them.
            QStringList order;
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
        session.rollback();
        session.setAutoCommit(true);
        throw;
    }
    session.setAutoCommit(true);

    const QSet<QString> after = upperSet(session.tableNames());
    for (const QString& t : RadiusSchema::allTables())
        if (!before.contains(t) && after.contains(t)) r.createdTables << t;
    return r;
}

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
