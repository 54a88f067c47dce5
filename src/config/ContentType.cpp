#include "ContentType.h"

#include "Registry.h"

#include <QFileInfo>

QString ContentType::forFile(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return defaultType();
    const QString ext = name.mid(dot);
    // The extension names one key; a backslash in it would walk elsewhere.
    if (ext.size() < 2 || ext.contains(QLatin1Char('\\'))) return defaultType();
    const std::optional<RegValue> v =
        Registry().readValue(RegRoot::ClassesRoot, ext, QStringLiteral("Content Type"));
    // A value that is not text is treated like a missing one: a lookup never fails a mail.
    if (!v || !v->isText() || v->text.isEmpty()) return defaultType();
    return v->text;
}
