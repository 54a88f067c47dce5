/*
 * Sets up temporary ODBC data sources for the benchmarks. It writes driver and data-source ini
 * files into a temporary directory and points the ODBC driver manager at them through ODBCSYSINI
 * and ODBCINI. It makes a SQLite database file there and starts a throwaway PostgreSQL cluster
 * through scripts from the source tree; the destructor stops that cluster and removes its folder.
 * useDrivers runs before any data source is written, and each make call appends one section to
 * odbc.ini.
 */
#include "BenchSources.h"

#include "SchemaInstaller.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace {
QString sourceDir()
{
    // The environment variable wins over the path compiled in, so a source tree that has moved can
    // still be found.
    const QString fromEnv = qEnvironmentVariable("QRS_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(QRS_SOURCE_DIR) : fromEnv;
}
}  // namespace

BenchSources::BenchSources()
    // Under /tmp itself: the postgres account must reach the cluster when run as
    // root. A fresh folder of its own, never a name another account could guess
    // and make first.
    : m_pgFolder(QStringLiteral("/tmp/qrs-bench-pg.XXXXXX")), m_pgDir(m_pgFolder.path())
{
    if (!m_pgFolder.isValid()) throw std::runtime_error("cannot make the PostgreSQL cluster's folder");
}

BenchSources::~BenchSources()
{
    // Only a cluster that was started is stopped, and a failure to stop is swallowed so the
    // destructor never throws; the folder is removed either way.
    if (m_pgStarted) {
        try {
            runScript("pg-cluster.sh", {"stop", m_pgDir});
        } catch (const std::exception&) {
        }
    }
    QDir(m_pgDir).removeRecursively();
}

QMap<QString, QString> BenchSources::sqliteOptions()
{
    return {{"JournalMode", "WAL"}, {"Timeout", "10000"}, {"SyncPragma", "NORMAL"}};
}

QMap<QString, QString> BenchSources::postgresOptions()
{
    return {{"UpdatableCursors", "1"}, {"Protocol", "7.4-1"}};
}

QString BenchSources::runScript(const QString& name, const QStringList& args)
{
    QProcess p;
    p.start(sourceDir() + "/scripts/" + name, args);
    // A script that runs past two minutes, crashes or exits non-zero throws with its stderr;
    // otherwise its trimmed stdout is the result, such as the socket directory that pg-cluster.sh
    // start prints.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((name + " " + args.join(' ') + " failed: " +
                                  QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

void BenchSources::writeSource(const QString& name, const QMap<QString, QString>& keys)
{
    QFile f(m_dir.path() + "/odbc.ini");
    // Opened for appending, so the SQLite and PostgreSQL sections collect in one odbc.ini, each
    // followed by a blank line.
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("cannot write " + f.fileName().toStdString());
    QByteArray text = "[" + name.toUtf8() + "]\n";
    for (auto it = keys.begin(); it != keys.end(); ++it) text += (it.key() + "=" + it.value()).toUtf8() + "\n";
    f.write(text + "\n");
}

void BenchSources::useDrivers()
{
    // Since make calls makeSqlite and then makePostgres, this guard writes odbcinst.ini and sets
    // the environment only once.
    if (m_driversSet) return;
    if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
    const QString ini = runScript("odbc-drivers.sh", {});
    QFile drivers(m_dir.path() + "/odbcinst.ini");
    if (!drivers.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("cannot write " + drivers.fileName().toStdString());
    drivers.write(ini.toUtf8() + "\n");
    drivers.close();
    qputenv("ODBCSYSINI", m_dir.path().toUtf8());
    qputenv("ODBCINI", (m_dir.path() + "/odbc.ini").toUtf8());
    m_driversSet = true;
}

QString BenchSources::makeSqlite()
{
    useDrivers();
    QMap<QString, QString> sqlite = sqliteOptions();
    sqlite.insert("Driver", "SQLite3");
    sqlite.insert("Database", m_dir.path() + "/bench.db");
    writeSource("BenchSQLite", sqlite);
    return QStringLiteral("BenchSQLite");
}

QString BenchSources::makePostgres()
{
    useDrivers();
    const QString socketDir = runScript("pg-cluster.sh", {"start", m_pgDir});
    // Set as soon as the script succeeds, so the destructor stops the cluster even if writing the
    // data source then throws.
    m_pgStarted = true;
    QMap<QString, QString> pg = postgresOptions();
    pg.insert("Driver", "PostgreSQL");
    pg.insert("Servername", socketDir);
    pg.insert("Database", "postgres");
    pg.insert("Username", "postgres");
    writeSource("BenchPostgreSQL", pg);
    return QStringLiteral("BenchPostgreSQL");
}

QStringList BenchSources::make()
{
    // The named local makes the SQLite source before the PostgreSQL cluster starts.
    const QString sqlite = makeSqlite();
    return {sqlite, makePostgres()};
}

void BenchSources::installSchema(const QString& dsn)
{
    SchemaInstaller installer;
    if (!installer.installOnDataSource(dsn, QString(), QString()))
        throw std::runtime_error("cannot create the tables: " + installer.errorText().toStdString());
}
