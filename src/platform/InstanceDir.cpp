/*
 * Finds the instance directory from the environment override, root's fixed path or the per-user
 * data directory, and builds file paths under it. path() is worked out on every call, so a changed
 * environment variable moves every later path. ensure creates the directory for the owner only
 * and, for root, shares it through shareWithServices.
 */
#include "InstanceDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ServiceAccount.h"

#include <sys/stat.h>
#include <unistd.h>

QString InstanceDir::path()
{
    const QString over = qEnvironmentVariable("QRS_INSTANCE_DIR");
    // A relative override is made absolute against the current directory.
    if (!over.isEmpty()) return QDir::cleanPath(QFileInfo(over).absoluteFilePath());
    if (geteuid() == 0) return QStringLiteral("/var/lib/quillmarsh-radius");
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/quillmarsh-radius"));
}

QString InstanceDir::file(const QString& name) { return path() + QLatin1Char('/') + name; }

bool InstanceDir::ensure(QString* error)
{
    const QString p = path();
    // An existing directory is accepted as it is; its mode and owner are left untouched.
    if (QFileInfo(p).isDir()) return true;
    if (!QDir().mkpath(p)) {
        if (error) *error = QStringLiteral("Cannot create the instance directory %1").arg(p);
        return false;
    }
    // Only the last directory gets the owner-only mode; parents made by mkpath keep their default
    // mode.
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root's new instance is shared with the services' account at once, when there is one.
    QString ignored;
    // A failure to share is ignored; the directory exists, so ensure still succeeds.
    if (geteuid() == 0) shareWithServices(&ignored);
    return true;
}

bool InstanceDir::shareWithServices(QString* error)
{
    // error must not be null here.
    if (geteuid() != 0) {
        *error = QStringLiteral("only root shares the instance with the services' account");
        return false;
    }
    ServiceAccount::Identity account;
    if (!ServiceAccount::lookup(ServiceAccount::defaultName(), &account, error)) return false;
    struct Item {
        QString path;
        mode_t mode;
    };
    // Sticky: the services may create the database's journal files and their
    // logs here, but never remove or replace a file they do not own.
    const Item items[] = {
        {path(), S_ISVTX | 0770},
        {file(QStringLiteral("registry")), 0750},
        {file(QStringLiteral("registry/HKLM.hive")), 0640},
    };
    for (const Item& it : items) {
        const QByteArray native = QFile::encodeName(it.path);
        struct stat st;
        // Items that do not exist yet are skipped.
        if (::lstat(native.constData(), &st) != 0) continue;  // made later, in the folder's group
        // lstat does not follow links, so a symbolic link is refused, as is anything root does not
        // own; the loop stops at the first refusal, and items handled before it stay changed.
        if (S_ISLNK(st.st_mode) || st.st_uid != 0) {
            *error = QStringLiteral("%1 is not root's own file; left alone").arg(it.path);
            return false;
        }
        // The owner stays root (uid 0) and the group becomes the account's primary group.
        if (::chown(native.constData(), 0, account.gid) != 0 || ::chmod(native.constData(), it.mode) != 0) {
            *error = QStringLiteral("cannot share %1 with %2").arg(it.path, account.name);
            return false;
        }
    }
    return true;
}
