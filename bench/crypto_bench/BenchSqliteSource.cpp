/*
 * Sets up a throwaway SQLite ODBC data source. make() runs the project's driver script and writes
 * its output as odbcinst.ini, then writes a one-entry odbc.ini into the object's temporary
 * directory. It points this process's ODBC environment at both files and has SchemaInstaller
 * create the tables there. The database file lives in that same directory, so it goes away with
 * the object.
 */
#include "BenchSqliteSource.h"

#include "SchemaInstaller.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace {
constexpr char kName[] = "BenchRadius";

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("QRS_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(QRS_SOURCE_DIR) : fromEnv;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // A short write counts as a failure, just like a failed open, so a partly written ini file
    // cannot pass unnoticed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}
}  // namespace

BenchSqliteSource::BenchSqliteSource() = default;

QString BenchSqliteSource::make()
{
    if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
    QProcess drivers;
    drivers.start(sourceDir() + "/scripts/odbc-drivers.sh", {});
    if (!drivers.waitForFinished(60000) || drivers.exitStatus() != QProcess::NormalExit || drivers.exitCode() != 0)
        throw std::runtime_error("odbc-drivers.sh failed: " + drivers.readAllStandardError().toStdString());
    writeFile(m_dir.path() + "/odbcinst.ini", drivers.readAllStandardOutput());
    writeFile(m_dir.path() + "/odbc.ini", "[" + QByteArray(kName) + "]\nDriver=SQLite3\nDatabase=" +
                                              (m_dir.path() + "/radius.db").toUtf8() +
                                              "\nJournalMode=WAL\nSyncPragma=NORMAL\nTimeout=10000\n");
    // Both variables must be set before the installer connects, because the driver manager reads
    // them to find the driver and the data source named kName.
    qputenv("ODBCSYSINI", m_dir.path().toUtf8());
    qputenv("ODBCINI", (m_dir.path() + "/odbc.ini").toUtf8());
    SchemaInstaller installer;
    if (!installer.installOnDataSource(kName, QString(), QString()))
        throw std::runtime_error("cannot create the tables: " + installer.errorText().toStdString());
    return QString::fromLatin1(kName);
}
