#include "ScmSocketPath.h"

#include "InstanceDir.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

QString ScmSocketPath::path()
{
    const QString over = qEnvironmentVariable(EnvVar);
    if (!over.isEmpty()) return QDir::cleanPath(QFileInfo(over).absoluteFilePath());
    // The machine's own instance: a runtime directory only root can write.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QRS_INSTANCE_DIR"))
        return QStringLiteral("/run/quillmarsh-radius/svcmgr.sock");
    return InstanceDir::file(QStringLiteral("svcmgr.sock"));
}
