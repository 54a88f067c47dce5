#include "InstanceDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString InstanceDir::path()
{
    const QString over = qEnvironmentVariable("QRS_INSTANCE_DIR");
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
    if (QFileInfo(p).isDir()) return true;
    if (!QDir().mkpath(p)) {
        if (error) *error = QStringLiteral("Cannot create the instance directory %1").arg(p);
        return false;
    }
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
