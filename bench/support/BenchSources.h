#pragma once
// The data sources a run without arguments measures: a temporary SQLite
// database and a throwaway PostgreSQL cluster on a unix socket, behind a
// temporary odbcinst.ini (the project's driver entries) and odbc.ini.
// Everything is removed again when the object goes.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class BenchSources {
public:
    BenchSources();
    ~BenchSources();

    // Data source options of the embedded and of the server database.
    static QMap<QString, QString> sqliteOptions();
    static QMap<QString, QString> postgresOptions();

    // Creates the sources and points this process's ODBC at them; returns their
    // names. Throws std::runtime_error when a script fails.
    QStringList make();
    // The SQLite source alone (no PostgreSQL cluster).
    QString makeSqlite();
    QString makePostgres();
    // Creates the RADIUS tables on dsn; throws std::runtime_error with the reason.
    static void installSchema(const QString& dsn);

private:
    QString runScript(const QString& name, const QStringList& args);
    void useDrivers();
    void writeSource(const QString& name, const QMap<QString, QString>& keys);

    QTemporaryDir m_dir;
    QTemporaryDir m_pgFolder;
    QString m_pgDir;
    bool m_pgStarted = false;
    bool m_driversSet = false;
};
