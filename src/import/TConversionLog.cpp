#include "TConversionLog.h"

#include "InstanceDir.h"
#include "LogText.h"

#include <QSaveFile>

namespace {
// Long enough for any line of an import (a name and value of 255 bytes each
// and the driver's diagnostic), short enough to keep the log readable.
constexpr int MaxLineChars = 4096;
}

QString TConversionLog::Path() { return InstanceDir::file(QStringLiteral("cvtlog.txt")); }

QString TConversionLog::Printable(const QString& line) { return LogText::printable(line, MaxLineChars); }

bool TConversionLog::Write(const QStringList& errors, QString* error, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    for (const QString& line : errors) f.write((Printable(line) + QLatin1Char('\n')).toUtf8());
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}
