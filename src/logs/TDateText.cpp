#include "TDateText.h"

#include <QLocale>
#include <QRegularExpression>

QDate TDateText::readShortDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return QDate();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
    return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
}

QString TDateText::format(const QDate& d, const QString& pattern)
{
    // Date patterns have no minutes, so every m is a month letter.
    QString qt = pattern;
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return QLocale::c().toString(d, qt);
}

QDateTime TDateText::readGridTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return QDateTime();
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The fraction is in billionths as the driver gave it; milliseconds are
    // all a plot position needs.
    const int ms = m.captured(7).isEmpty() ? 0 : int(m.captured(7).toLongLong() / 1000000);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), std::min(ms, 999));
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}
