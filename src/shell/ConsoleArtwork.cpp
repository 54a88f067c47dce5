#include "ConsoleArtwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ConsoleArtwork::install(const QString& dataDir)
{
    const QString target = dataDir + QLatin1String(StripFile);
    if (QFileInfo::exists(target)) return true;
    QDir().mkpath(dataDir);
    if (!QFile::copy(builtInStrip(), target)) return false;
    // Copies of resources are read-only; the administrator's file is not.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}
