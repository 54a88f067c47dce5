#pragma once
// The conversion log "cvtlog.txt" in the instance directory, where the main
// window shows it after an import: the latest import's errors, one a line,
// replacing the earlier log (an import without errors leaves it empty).
#include <QString>
#include <QStringList>

class TConversionLog {
public:
    static QString Path();
    // Text from the file may hold control characters; each line is written
    // escaped so it cannot forge another or drive a terminal.
    static QString Printable(const QString& line);
    // False with the system's reason when the file cannot be written.
    static bool Write(const QStringList& errors, QString* error, const QString& path = Path());
};
