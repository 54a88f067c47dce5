#pragma once
// The content type of a file, from the "Content Type" value of the
// HKEY_CLASSES_ROOT key named by the file's extension (with its dot).
#include <QString>

class ContentType {
public:
    static QString defaultType() { return QStringLiteral("application/octet-stream"); }
    // A file name or path; the default when there is no extension, no such key,
    // or the value is missing, empty or not text.
    static QString forFile(const QString& fileName);
};
