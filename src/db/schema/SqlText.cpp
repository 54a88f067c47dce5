/*
 * Turns text into SQL string literals and identifiers by doubling the quote character that would
 * close them and dropping NUL characters. quote and escape both use doubled with the single quote.
 * identifier checks each dot-separated part with isPlainPart and double-quotes the whole name only
 * when some part fails.
 */
#include "SqlText.h"

#include <QStringList>

namespace {
// A part is plain when it starts with an ASCII letter or '_' and holds only ASCII letters, digits,
// '_' and '$'. An empty part, as in "a..b" or a trailing dot, is not plain.
bool isPlainPart(const QString& part)
{
    if (part.isEmpty()) return false;
    const QChar first = part.at(0);
    if (!(first == QLatin1Char('_') || (first.unicode() < 128 && first.isLetter()))) return false;
    for (const QChar c : part) {
        const ushort u = c.unicode();
        const bool ok = u < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
        if (!ok) return false;
    }
    return true;
}

// The text with every `quote` doubled and NUL characters dropped.
QString doubled(const QString& text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c.unicode() == 0) continue;
        if (c == quote) out += quote;
        out += c;
    }
    return out;
}
}  // namespace

QString SqlText::escape(const QString& text) { return doubled(text, QLatin1Char('\'')); }

QString SqlText::quote(const QString& text)
{
    return QLatin1Char('\'') + escape(text) + QLatin1Char('\'');
}

bool SqlText::isPlainIdentifier(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    for (const QString& p : parts)
        if (!isPlainPart(p)) return false;
    return true;
}

QString SqlText::identifier(const QString& name)
{
    if (isPlainIdentifier(name)) return name;
    // The whole name becomes one identifier, dots included: a.b-c becomes "a.b-c", not a qualified
    // name, and my"tab becomes "my""tab".
    return QLatin1Char('"') + doubled(name, QLatin1Char('"')) + QLatin1Char('"');
}
