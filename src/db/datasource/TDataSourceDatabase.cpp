/*
 * Reads a data source's odbc.ini entry through the installer API and sums up which database it
 * points to. Of reads Driver first and stops when it is empty. Otherwise it tries several key
 * spellings for the host and the database, and treats the entry as file-based when neither a host
 * nor a port is set. Description joins the parts that are not empty.
 */
#include "TDataSourceDatabase.h"

#include "LogText.h"

#include <QStringList>

#include <odbcinst.h>

namespace {
// The size of the buffer each value is read into, and the most characters of it that are shown.
constexpr int ValueChars = 1024;

QString entry(const QByteArray& dsn, const char* key)
{
    char buf[ValueChars] = {};
    const int n = SQLGetPrivateProfileString(dsn.constData(), key, "", buf, sizeof buf, "odbc.ini");
    // The default is empty, so a missing key gives 0 here and an empty result.
    if (n <= 0) return {};
    // The file is the administrator's, but a stray control character must not
    // break the line it is shown in.
    return LogText::printable(QString::fromUtf8(buf, qstrnlen(buf, sizeof buf)), ValueChars).trimmed();
}

// The first non-empty value among keys, in the order given; e.g. {"Servername", "Server"} with
// only Server set gives Server's value.
QString firstEntry(const QByteArray& dsn, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString v = entry(dsn, key);
        if (!v.isEmpty()) return v;
    }
    return {};
}
}  // namespace

TDataSourceDatabase TDataSourceDatabase::Of(const QString& dsn)
{
    TDataSourceDatabase d;
    if (dsn.trimmed().isEmpty()) return d;
    const QByteArray name = dsn.toUtf8();
    d.Driver = entry(name, "Driver");
    d.Configured = !d.Driver.isEmpty();
    if (!d.Configured) return d;
    // A server-based driver names its host; a file-based one only its database.
    d.Host = firstEntry(name, {"Servername", "Server", "Host", "HostName"});
    d.Port = entry(name, "Port");
    const QString database = firstEntry(name, {"Database", "DatabaseName", "DBQ"});
    // With neither host nor port, e.g. an entry holding only Database, the database value is
    // reported as a file.
    if (d.Host.isEmpty() && d.Port.isEmpty()) d.File = database;
    else d.Database = database;
    return d;
}

QString TDataSourceDatabase::Description() const
{
    if (!Configured) return QStringLiteral("not a configured data source");
    QStringList parts{QStringLiteral("driver ") + Driver};
    const std::pair<const char*, const QString&> named[] = {
        {"file ", File}, {"host ", Host}, {"port ", Port}, {"database ", Database}};
    for (const auto& [label, value] : named)
        if (!value.isEmpty()) parts << QLatin1String(label) + value;
    return parts.join(QStringLiteral(", "));
}

QString TDataSourceDatabase::Describe(const QString& dsn) { return Of(dsn).Description(); }
