#include "UserDataSource.h"

#include "TDataSourceConfig.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <odbcinst.h>

#include <cerrno>
#include <sys/stat.h>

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

// A database file that is certainly gone (its folder with it, say); one that
// cannot be looked at (another account's folder) is taken as still there.
bool fileIsGone(const QString& path)
{
    if (!QFileInfo(path).isAbsolute()) return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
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

QString UserDataSource::value(const QString& name, const QString& key) { return TDataSourceConfig::Value(name, key); }

UserDataSource::Outcome UserDataSource::ensure(const QString& name, const QList<QPair<QString, QString>>& keys,
                                               QString* message)
{
    QString wantedDb;
    for (const auto& kv : keys)
        if (kv.first.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) wantedDb = kv.second;

    QString replaced;
    if (exists(name)) {
        const QString current = value(name, QStringLiteral("Database"));
        if (!wantedDb.isEmpty() && !current.isEmpty() && samePathForm(current) == samePathForm(wantedDb)) {
            if (message) *message = QStringLiteral("Data source \"%1\" is already set up.").arg(name);
            return Outcome::AlreadyPresent;
        }
        // Left from an instance that was removed: nothing uses it any more,
        // and every program of this one would fail to connect through it.
        if (current.isEmpty() || !fileIsGone(current)) {
            if (message)
                *message = QStringLiteral("Data source \"%1\" already exists and points to %2, not to %3; it was left "
                                          "unchanged, so the console and the services use %2. Rename or remove that "
                                          "data source and run the set-up again to use %3.")
                               .arg(name, current.isEmpty() ? QStringLiteral("another database") : current, wantedDb);
            return Outcome::PointsElsewhere;
        }
        replaced = current;
    }

    ConfigMode mode(ODBC_USER_DSN);
    const QByteArray section = name.toUtf8();
    // Nothing of the old section's keys is kept.
    if (!replaced.isEmpty()) SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kIni);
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
    if (message)
        *message = replaced.isEmpty()
                       ? QStringLiteral("Data source \"%1\" registered for %2.").arg(name, wantedDb)
                       : QStringLiteral("Data source \"%1\" pointed to %2, which no longer exists; it now points to %3.")
                             .arg(name, replaced, wantedDb);
    return replaced.isEmpty() ? Outcome::Added : Outcome::Repointed;
}
