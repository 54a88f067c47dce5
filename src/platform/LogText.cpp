/*
 * Cuts text to maxChars, writes each C0 or C1 control character, DEL and the Unicode line and
 * paragraph separators as a \x escape in hexadecimal, and adds three dots when text was cut.
 */
#include "LogText.h"

QString LogText::printable(const QString& text, int maxChars)
{
    QString out;
    const QString cut = text.left(maxChars);
    out.reserve(cut.size());
    for (const QChar c : cut) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > maxChars) out += QStringLiteral("...");
    return out;
}
