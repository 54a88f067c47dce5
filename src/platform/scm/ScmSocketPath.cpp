#include "ScmSocketPath.h"

#include "InstanceDir.h"

#include <QDir>
#include <QFileInfo>

QString ScmSocketPath::path()
{
    const QString over = qEnvironmentVariable(EnvVar);
    if (!over.isEmpty()) return QDir::cleanPath(QFileInfo(over).absoluteFilePath());
    return InstanceDir::file(QStringLiteral("svcmgr.sock"));
}
