#pragma once
// Date texts of the console. Date fields read short dates month/day/year, the
// order of their own "mm/dd/yy" form, whatever the machine's locale says, so a
// field reads back what it wrote. Formats use the console's pattern letters
// (d, dd, m, mm, mmm, mmmm, yy, yyyy) and English month names.
#include <QDate>
#include <QDateTime>
#include <QString>

class TDateText {
public:
    // "12/31/98", "1/2/2024": month, day, year of two or four digits; an
    // invalid QDate when the text is not such a date. Two-digit years fall
    // in 1950 to 2049.
    static QDate readShortDate(const QString& text);
    // d in a pattern such as "mm/dd/yy", "mmmm yyyy" or "mmmm dd, yyyy".
    static QString format(const QDate& d, const QString& pattern);
    // The grid's text of a timestamp, "dd/mm/yyyy  hh:mm:ss.fraction" (a date
    // alone or a time without fraction are taken too); an invalid value
    // otherwise. The value carries no time zone: it is the time as logged.
    static QDateTime readGridTime(const QString& text);
};
