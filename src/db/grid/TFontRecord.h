#pragma once
// A column's font as the form stores it: colour name, height, face, pitch,
// size in points and the four style flags.
#include <QColor>
#include <QFont>
#include <QString>

struct TFontRecord {
    QString Color = QStringLiteral("clWindowText");
    int Height = -11;
    QString Name;  // empty: the application's font family
    int Pitch = 0;
    int Size = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    QFont toFont(const QFont& base) const;
    // The colour for a name such as "clWindowText", "clRed" or "#RRGGBB";
    // fallback for a system colour name or one we do not know.
    QColor toColor(const QColor& fallback) const;
};
