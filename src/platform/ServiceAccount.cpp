/*
 * Picks the service account's name from the environment or a fixed default, and looks up its uid,
 * primary gid, home and groups in the passwd and group databases.
 */
#include "ServiceAccount.h"

#include <grp.h>
#include <pwd.h>

QString ServiceAccount::defaultName()
{
    const QString over = qEnvironmentVariable(EnvVar);
    return over.isEmpty() ? QStringLiteral("quillmarsh") : over;
}

bool ServiceAccount::lookup(const QString& name, Identity* out, QString* error)
{
    const QByteArray n = name.toLocal8Bit();
    // An empty name fails like an unknown one; error must not be null.
    const passwd* pw = n.isEmpty() ? nullptr : ::getpwnam(n.constData());
    if (!pw) {
        *error = QStringLiteral("no account \"%1\"").arg(name);
        return false;
    }
    Identity id;
    id.name = name;
    id.uid = pw->pw_uid;
    id.gid = pw->pw_gid;
    id.home = QString::fromLocal8Bit(pw->pw_dir);
    int count = 32;
    id.groups.resize(size_t(count));
    // getgrouplist returns -1 when the 32 slots are too few and sets count to the number needed,
    // so the list is grown and read again.
    if (::getgrouplist(pw->pw_name, pw->pw_gid, id.groups.data(), &count) < 0) {
        id.groups.resize(size_t(count));
        ::getgrouplist(pw->pw_name, pw->pw_gid, id.groups.data(), &count);
    }
    id.groups.resize(size_t(count));
    *out = id;
    return true;
}
