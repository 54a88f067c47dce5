/*
 * Turns a stored font record into a QFont built on a given font, and a colour name into a QColor.
 * Unknown or system colour names fall back to a colour the caller gives.
 */
#include "TFontRecord.h"

#include <QHash>

QFont TFontRecord::toFont(const QFont& base) const
{
    QFont f(base);
    // An empty Name or a Size of 0 or less keeps the base family or size; Height and Pitch are not
    // used here.
    if (!Name.isEmpty()) f.setFamily(Name);
    if (Size > 0) f.setPointSize(Size);
    // The four style flags are always set, so the base font's own bold or italic is replaced.
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

QColor TFontRecord::toColor(const QColor& fallback) const
{
    static const QHash<QString, QColor> named = {
        {"clBlack", QColor(0, 0, 0)},       {"clMaroon", QColor(128, 0, 0)},
        {"clGreen", QColor(0, 128, 0)},     {"clOlive", QColor(128, 128, 0)},
        {"clNavy", QColor(0, 0, 128)},      {"clPurple", QColor(128, 0, 128)},
        {"clTeal", QColor(0, 128, 128)},    {"clGray", QColor(128, 128, 128)},
        {"clSilver", QColor(192, 192, 192)}, {"clRed", QColor(255, 0, 0)},
        {"clLime", QColor(0, 255, 0)},      {"clYellow", QColor(255, 255, 0)},
        {"clBlue", QColor(0, 0, 255)},      {"clFuchsia", QColor(255, 0, 255)},
        {"clAqua", QColor(0, 255, 255)},    {"clWhite", QColor(255, 255, 255)},
    };
    // Named colours come first, then "#" forms as QColor parses them. Example: "clRed" gives 255,
    // 0, 0 from the table.
    const auto it = named.constFind(Color);
    if (it != named.constEnd()) return *it;
    if (Color.startsWith('#')) {
        const QColor c(Color);
        if (c.isValid()) return c;
    }
    return fallback;  // system colours (clWindowText, clBtnText, ...) follow the palette
}
