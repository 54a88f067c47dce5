/*
 * Splits one line of a comma-delimited user file into a user name and either a password or a token
 * type and key. kind records which of these it found, or why the line gives no user. The user is
 * the text before the first comma, untrimmed. Only the password and token key lose blanks and
 * control characters (up to 0x20, and DEL).
 */
#include "TCommaLine.h"

namespace {
bool blankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; }

// Leading and trailing blanks and control characters go.
QString trimmed(const QString& text)
{
    int start = 0, end = int(text.size());
    while (start < end && blankOrControl(text.at(start))) ++start;
    while (end > start && blankOrControl(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}
}  // namespace

TCommaLine TCommaLine::Parse(const QString& line)
{
    TCommaLine parsed;
    // A '#' makes a comment only in the first column.
    if (line.isEmpty() || line.at(0) == QLatin1Char('#')) return parsed;
    const int comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) {
        parsed.kind = NoComma;
        return parsed;
    }
    if (comma == 0) {
        parsed.kind = NoUser;
        return parsed;
    }
    parsed.user = line.left(comma);
    const QString rest = line.mid(comma + 1);
    if (rest.startsWith(QLatin1Char(','))) {
        parsed.kind = Token;
        const int typeEnd = rest.indexOf(QLatin1Char(','), 1);
        // Example: for "bob,,card,key1" rest is ",card,key1" and typeEnd is 5, giving tokenType
        // "card" and tokenKey "key1". Without a third comma the key stays empty.
        parsed.tokenType = typeEnd < 0 ? rest.mid(1) : rest.mid(1, typeEnd - 1);
        parsed.tokenKey = typeEnd < 0 ? QString() : trimmed(rest.mid(typeEnd + 1));
        return parsed;
    }
    parsed.kind = Password;
    const int second = rest.indexOf(QLatin1Char(','));
    // "bob,secret" gives the password "secret". "bob,x,secret" also gives "secret": the field
    // between the first two commas is dropped, and later commas stay in the password.
    parsed.password = trimmed(second < 0 ? rest : rest.mid(second + 1));
    return parsed;
}
