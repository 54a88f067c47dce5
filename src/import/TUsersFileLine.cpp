#include "TUsersFileLine.h"

namespace {
const QChar Tab = QLatin1Char('\t');
const QChar Blank = QLatin1Char(' ');
const QChar Quote = QLatin1Char('"');
const QChar Comma = QLatin1Char(',');
const QChar Equals = QLatin1Char('=');

bool isBlank(QChar c) { return c == Blank || c == Tab; }

QString withoutBlanks(QString text)
{
    text.remove(Blank);
    text.remove(Tab);
    return text;
}

// The name before an "=", without blanks and without the ":" or "+" of the
// operators ":=" and "+=".
QString itemName(const QString& text)
{
    QString name = withoutBlanks(text);
    if (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('+'))) name.chop(1);
    return name;
}

// The value starting at pos (just after the "=" of the operator). toComma: it
// ends at the next comma outside double quotes, and *next is set after that
// comma (or to the end); otherwise it runs to the end of the text, without a
// final comma.
QString itemValue(const QString& text, int pos, bool toComma, int* next)
{
    if (pos < text.size() && text.at(pos) == Equals) ++pos;  // "=="
    int start = pos;
    while (start < text.size() && isBlank(text.at(start))) ++start;
    if (start < text.size() && text.at(start) == Quote) {
        const int close = text.indexOf(Quote, start + 1);
        if (close > 0) {
            const int comma = text.indexOf(Comma, close + 1);
            *next = comma < 0 || !toComma ? int(text.size()) : comma + 1;
            return text.mid(start + 1, close - start - 1);
        }
    }
    int end = int(text.size());
    if (toComma) {
        const int comma = text.indexOf(Comma, pos);
        if (comma >= 0) end = comma;
        *next = comma < 0 ? int(text.size()) : comma + 1;
    } else {
        *next = end;
    }
    QString value = text.mid(pos, end - pos);
    value.remove(Quote);
    value = withoutBlanks(value);
    if (!toComma && value.endsWith(Comma)) value.chop(1);
    return value;
}
}  // namespace

TUsersFileLine TUsersFileLine::Parse(const QString& line)
{
    TUsersFileLine parsed;
    if (line.isEmpty() || line.at(0) == QLatin1Char('#')) return parsed;
    if (isBlank(line.at(0))) {
        const int eq = line.indexOf(Equals);
        if (eq < 0) return parsed;
        int next = 0;
        parsed.kind = Reply;
        parsed.items.append({itemName(line.mid(1, eq - 1)), itemValue(line, eq + 1, false, &next)});
        return parsed;
    }
    int end = line.indexOf(Tab);
    if (end < 0) end = line.indexOf(Blank);
    if (end < 0) {
        parsed.kind = NoName;
        return parsed;
    }
    parsed.kind = Entry;
    parsed.user = line.left(end);
    // Items until no "=" is left.
    int pos = end + 1;
    while (pos < line.size()) {
        const int eq = line.indexOf(Equals, pos);
        if (eq < 0) break;
        int next = 0;
        const QString name = itemName(line.mid(pos, eq - pos));
        parsed.items.append({name, itemValue(line, eq + 1, true, &next)});
        pos = next;
    }
    return parsed;
}
