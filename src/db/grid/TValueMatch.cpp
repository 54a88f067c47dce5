#include "TValueMatch.h"

namespace {
bool toNumber(const QString& s, double& out)
{
    // A number in any of the forms the text conversions produce; blanks around
    // it (the leading blank of the scientific form) do not count.
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    // Only these can start a number (or nan / inf): other texts skip the conversion.
    const QChar c = t.at(0);
    if (!c.isDigit() && !QStringLiteral("+-.nNiI").contains(c)) return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// Digits only, without a leading zero, short enough to be exact as a double:
// two such texts are the same number only when they are the same text.
bool plainInteger(const QString& s)
{
    const qsizetype n = s.size();
    if (n == 0 || n > 15 || (n > 1 && s.at(0) == QLatin1Char('0'))) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}
}  // namespace

QString TValueMatch::trimRight(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

bool TValueMatch::matches(const QString& a, const QString& b)
{
    // The same text is the same number too, unless it is not one (nan).
    if (a == b && !a.contains(QLatin1Char('n'), Qt::CaseInsensitive)) return true;
    if (plainInteger(a) && plainInteger(b)) return false;
    double x = 0, y = 0;
    if (toNumber(a, x) && toNumber(b, y)) return x == y;
    return trimRight(a).toUpper() == trimRight(b).toUpper();
}
