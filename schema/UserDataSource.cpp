#include "UserDataSource.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <odbcinst.h>

namespace {
const char* const kIni = "odbc.ini";

// Restores the installer's configuration mode on every way out.
struct ConfigMode {
    UWORD saved = ODBC_BOTH_DSN;
    explicit ConfigMode(UWORD mode)
    {
        SQLGetConfigMode(&saved);
        SQLSetConfigMode(mode);
    }
    ~ConfigMode() { SQLSetConfigMode(saved); }
};

// A NUL-separated list as odbcinst returns it for a missing key or section.
QStringList readList(const char* section)
{
    QByteArray buf(64 * 1024, '\0');
    const int n = SQLGetPrivateProfileString(section, nullptr, "", buf.data(), buf.size(), kIni);
    QStringList out;
    if (n <= 0) return out;
    for (const QByteArray& part : buf.left(n).split('\0'))
        if (!part.isEmpty()) out << QString::fromUtf8(part);
    return out;
}

QString installerError()
{
    char msg[SQL_MAX_MESSAGE_LENGTH] = {0};
    DWORD code = 0;
    WORD len = 0;
    if (SQLInstallerError(1, &code, msg, sizeof msg, &len) == SQL_SUCCESS) return QString::fromUtf8(msg);
    return QStringLiteral("the ODBC installer gave no reason");
}

QString samePathForm(const QString& p)
{
    const QFileInfo fi(p);
    const QString canon = fi.canonicalFilePath();
    return canon.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canon;
}
}  // namespace

bool UserDataSource::exists(const QString& name)
{
    ConfigMode mode(ODBC_BOTH_DSN);
    for (const QString& s : readList(nullptr))
        if (s.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString UserDataSource::value(const QString& name, const QString& key)
{
    ConfigMode mode(ODBC_BOTH_DSN);
    QByteArray buf(4096, '\0');
    const int n = SQLGetPrivateProfileString(name.toUtf8().constData(), key.toUtf8().constData(), "", buf.data(),
                                             buf.size(), kIni);
    return n > 0 ? QString::fromUtf8(buf.constData()) : QString();
}

UserDataSource::Outcome UserDataSource::ensure(const QString& name, const QList<QPair<QString, QString>>& keys,
                                               QString* message)
{
    QString wantedDb;
    for (const auto& kv : keys)
        if (kv.first.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) wantedDb = kv.second;

    if (exists(name)) {
        const QString current = value(name, QStringLiteral("Database"));
        if (!wantedDb.isEmpty() && !current.isEmpty() && samePathForm(current) == samePathForm(wantedDb)) {
            if (message) *message = QStringLiteral("Data source \"%1\" is already set up.").arg(name);
            return Outcome::AlreadyPresent;
        }
        if (message)
            *message = QStringLiteral("Data source \"%1\" already exists and points to %2; it was left unchanged.")
                           .arg(name, current.isEmpty() ? QStringLiteral("another database") : current);
        return Outcome::PointsElsewhere;
    }

    ConfigMode mode(ODBC_USER_DSN);
    const QByteArray section = name.toUtf8();
    for (const auto& kv : keys) {
        if (!SQLWritePrivateProfileString(section.constData(), kv.first.toUtf8().constData(),
                                          kv.second.toUtf8().constData(), kIni)) {
            if (message)
                *message = QStringLiteral("Cannot register data source \"%1\": %2").arg(name, installerError());
            // Leave no half-written section behind.
            SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kIni);
            return Outcome::Failed;
        }
    }
    if (message) *message = QStringLiteral("Data source \"%1\" registered for %2.").arg(name, wantedDb);
    return Outcome::Added;
}
