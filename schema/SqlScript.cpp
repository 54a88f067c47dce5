/*
 * Splits a script by scanning it one character at a time and tracking whether it is inside single-
 * or double-quoted text. Outside quotes, a semicolon ends a statement and "--" starts a comment.
 * Each statement is trimmed, and empty ones are dropped.
 */
#include "SqlScript.h"

#include <QRegularExpression>

QStringList SqlScript::statements(const QString& script)
{
    QStringList out;
    QString current;
    QChar quote;  // '\'' or '"' while inside quoted text or a quoted name
    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            // A doubled quote, as in 'it''s', is kept and the text stays quoted.
            if (c == quote) {
                // A doubled quote stays inside.
                if (i + 1 < n && script.at(i + 1) == quote) {
                    current += script.at(++i);
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
            continue;
        }
        if (c == QLatin1Char(';')) {
            const QString s = current.trimmed();
            if (!s.isEmpty()) out << s;
            current.clear();
            continue;
        }
        current += c;
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString SqlScript::insertTarget(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("^\\s*INSERT\\s+INTO\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(statement);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}
