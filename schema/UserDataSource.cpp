#include "UserDataSource.h"

#include "TDataSourceConfig.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <odbcinst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

UWORD modeOf(UserDataSource::Scope scope)
{
    return scope == UserDataSource::Scope::System ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
}

bool listed(const QString& name, UWORD scopeMode)
{
    ConfigMode mode(scopeMode);
    for (const QString& s : readList(nullptr))
        if (s.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Keys that tell which database a data source names.
const char* const kWhereKeys[] = {"Database", "Servername", "Port"};

QString samePathForm(const QString& p)
{
    const QFileInfo fi(p);
    const QString canon = fi.canonicalFilePath();
    return canon.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canon;
}
}  // namespace

bool UserDataSource::exists(const QString& name) { return listed(name, ODBC_BOTH_DSN); }

// Root's own odbc.ini is out of the services' reach; an ODBCINI root names
// on purpose is still honoured.
UserDataSource::Scope UserDataSource::defaultScope()
{
    return ::geteuid() == 0 && !qEnvironmentVariableIsSet("ODBCINI") ? Scope::System : Scope::User;
}

bool UserDataSource::existsIn(const QString& name, Scope scope) { return listed(name, modeOf(scope)); }

QString UserDataSource::valueIn(const QString& name, const QString& key, Scope scope)
{
    return TDataSourceConfig::Value(name, key, modeOf(scope));
}

bool UserDataSource::remove(const QString& name, Scope scope)
{
    ConfigMode mode(modeOf(scope));
    return SQLWritePrivateProfileString(name.toUtf8().constData(), nullptr, nullptr, kIni);
}

QString UserDataSource::value(const QString& name, const QString& key) { return TDataSourceConfig::Value(name, key); }

UserDataSource::Outcome UserDataSource::ensure(const QString& name, const QList<QPair<QString, QString>>& keys,
                                               QString* message, Scope scope)
{
    QString wantedDb;
    for (const auto& kv : keys)
        if (kv.first.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) wantedDb = kv.second;

    QString replaced;
    if (existsIn(name, scope)) {
        const QString current = valueIn(name, QStringLiteral("Database"), scope);
        bool same = !wantedDb.isEmpty() && !current.isEmpty();
        for (const char* where : kWhereKeys) {
            for (const auto& kv : keys) {
                if (!same || kv.first.compare(QLatin1String(where), Qt::CaseInsensitive) != 0) continue;
                const QString now = valueIn(name, kv.first, scope);
                same = kv.first.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0
                           ? samePathForm(now) == samePathForm(kv.second) || now == kv.second
                           : now == kv.second;
            }
        }
        if (same) {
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
    // A user data source shadows a system one of the same name for this user.
    const bool shadows = scope == Scope::User && existsIn(name, Scope::System);

    ConfigMode mode(modeOf(scope));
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
    if (scope == Scope::System) {
        // The services read it under their own account; it holds no password.
        const QByteArray ini =
            QFile::encodeName(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc")) + QStringLiteral("/odbc.ini"));
        struct stat st {};
        if (::lstat(ini.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(ini.constData(), 0644);
    }
    if (message) {
        if (!replaced.isEmpty()) {
            *message = QStringLiteral("Data source \"%1\" pointed to %2, which no longer exists; it now points to %3.")
                           .arg(name, replaced, wantedDb);
        } else {
            *message = QStringLiteral("%1 data source \"%2\" registered for %3.")
                           .arg(scope == Scope::System ? QStringLiteral("System") : QStringLiteral("User"), name,
                                wantedDb);
        }
        if (shadows)
            *message += QStringLiteral(" It takes the place of the system data source of that name for this user.");
    }
    return replaced.isEmpty() ? Outcome::Added : Outcome::Repointed;
}
