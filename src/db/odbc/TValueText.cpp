/*
 * Converts values in ODBC C-type buffers to text and back, and reads driver text as UTF-8.
 * ValueToText formats each supported type in a fixed layout (reals with a sign column, a 14-digit
 * mantissa and a four-digit exponent; dates dd/mm/yyyy; timestamps with two spaces before the
 * time) and trims trailing spaces. TextToValue parses the same layouts with anchored patterns and
 * range checks, and writes the buffer only when the whole text converts.
 */
#include "TValueText.h"

#include <QRegularExpression>

#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes that end in the middle of a UTF-8 sequence lose that partial sequence.
qsizetype completeUtf8Length(const char* s, qsizetype len)
{
    // Steps back over at most four trailing continuation bytes, then asks whether their lead byte
    // needs more: for 'a', 0xE2, 0x82 one continuation follows a lead that needs two, so the
    // length becomes 1; a lone lead 0xC3 at the end likewise cuts to the byte before it.
    qsizetype i = len;
    int cont = 0;
    while (i > 0 && cont < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++cont;
    }
    // Only continuation bytes, or no bytes at all: the length is kept.
    if (i == 0) return len;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    int need = 0;
    if (lead >= 0xF0) need = 3;
    else if (lead >= 0xE0) need = 2;
    else if (lead >= 0xC0) need = 1;
    else return len;  // ASCII before the continuation bytes: nothing to repair here
    return cont < need ? i - 1 : len;
}

bool parseInteger(const QString& t, qint64 lo, qint64 hi, qint64& out)
{
    // Leading spaces and one sign are allowed, nothing after the digits; callers have already
    // trimmed trailing spaces.
    static const QRegularExpression re(QStringLiteral("^ *[+-]?[0-9]+$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    // toLongLong reports failure on overflow, so a too-long number is refused like one outside
    // lo..hi.
    if (!ok || v < lo || v > hi) return false;
    out = v;
    return true;
}

// An integer within lo..hi stored as T.
template <class T>
bool putInteger(const QString& t, qint64 lo, qint64 hi, void* value)
{
    qint64 v = 0;
    if (!parseInteger(t, lo, hi, v)) return false;
    *static_cast<T*>(value) = static_cast<T>(v);
    return true;
}

bool parseReal(const QString& t, double& out)
{
    // Accepts forms such as "1.", ".5" and "2E-3", but not "1e", "inf" or "nan".
    static const QRegularExpression re(
        QStringLiteral("^ *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);  // always the C locale
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Part of a fixed-position text (1-based first character, count) as a number.
bool part(const QString& t, int first, int count, qint64 lo, qint64 hi, qint64& out)
{
    // A text too short for the part is refused; the characters between parts are not read. For
    // "05/03/2024", part(t, 7, 4, ...) reads "2024".
    if (t.size() < first - 1 + count && count > 0) return false;
    return parseInteger(t.mid(first - 1, count), lo, hi, out);
}

}  // namespace

QString TValueText::TrimRight(const QString& s)
{
    // Only the space character is stripped, so a trailing tab stays.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

QString TValueText::FromDriverText(const char* bytes, qsizetype len)
{
    return QString::fromUtf8(bytes, completeUtf8Length(bytes, len));
}

QString TValueText::FormatReal(double v)
{
    if (std::isnan(v)) return QStringLiteral(" NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral(" INF");
    // %.14E gives d.ddddddddddddddE+xx; the exponent is widened to four digits.
    const QString s = QString::asprintf("%.14E", std::fabs(v));
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    const QString mantissa = s.left(e);
    const QChar expSign = s.at(e + 1);
    const int exponent = s.mid(e + 2).toInt();
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + mantissa + QLatin1Char('E') +
           expSign + QStringLiteral("%1").arg(exponent, 4, 10, QLatin1Char('0'));
}

QString TValueText::ValueToText(SQLSMALLINT CType, const void* value)
{
    // A null buffer, like an unknown C type, gives an empty string.
    if (!value) return QString();
    QString t;
    switch (CType) {
    case SQL_C_CHAR: {
        const char* s = static_cast<const char*>(value);
        // The character buffer must be zero-terminated; its length is taken with qstrlen.
        t = FromDriverText(s, qstrlen(s));
        break;
    }
    case SQL_C_BIT:
    case SQL_C_UTINYINT: t = QString::number(*static_cast<const unsigned char*>(value)); break;
    case SQL_C_STINYINT: t = QString::number(*static_cast<const signed char*>(value)); break;
    case SQL_C_SSHORT: t = QString::number(*static_cast<const SQLSMALLINT*>(value)); break;
    case SQL_C_USHORT: t = QString::number(*static_cast<const SQLUSMALLINT*>(value)); break;
    case SQL_C_SLONG: t = QString::number(*static_cast<const SQLINTEGER*>(value)); break;
    case SQL_C_ULONG: t = QString::number(*static_cast<const SQLUINTEGER*>(value)); break;
    case SQL_C_FLOAT: t = FormatReal(*static_cast<const SQLREAL*>(value)); break;
    case SQL_C_DOUBLE: t = FormatReal(*static_cast<const SQLDOUBLE*>(value)); break;
    case SQL_C_DATE: {
        const auto* d = static_cast<const DATE_STRUCT*>(value);
        // Day and month are padded to two digits, the year is not: day 5, month 3, year 2024 gives
        // "05/03/2024".
        t = QString::asprintf("%02u/%02u/%d", d->day, d->month, d->year);
        break;
    }
    case SQL_C_TIME: {
        const auto* d = static_cast<const TIME_STRUCT*>(value);
        t = QString::asprintf("%02u:%02u:%02u", d->hour, d->minute, d->second);
        break;
    }
    case SQL_C_TIMESTAMP: {
        const auto* d = static_cast<const TIMESTAMP_STRUCT*>(value);
        // The fraction is printed unpadded, so 5 gives ".5"; the time starts at character 13,
        // where TextToValue reads it.
        t = QString::asprintf("%02u/%02u/%d  %02u:%02u:%02u.%u", d->day, d->month, d->year,
                              d->hour, d->minute, d->second, d->fraction);
        break;
    }
    default: return QString();
    }
    return TrimRight(t);
}

bool TValueText::TextToValue(const QString& text, SQLSMALLINT CType, void* value, int bufferSize)
{
    if (!value) return false;
    const QString t = TrimRight(text);
    switch (CType) {
    case SQL_C_CHAR: {
        const QByteArray b = t.toUtf8();
        // bufferSize counts bytes including the terminating zero, so a 10-byte buffer takes at
        // most 9 UTF-8 bytes, and a non-ASCII character counts for two or more.
        if (b.size() + 1 > bufferSize) return false;
        std::memcpy(value, b.constData(), size_t(b.size()));
        static_cast<char*>(value)[b.size()] = '\0';
        return true;
    }
    // SQL_C_BIT takes only 0 or 1.
    case SQL_C_BIT: return putInteger<unsigned char>(t, 0, 1, value);
    case SQL_C_UTINYINT: return putInteger<unsigned char>(t, 0, 255, value);
    case SQL_C_STINYINT: return putInteger<signed char>(t, -128, 127, value);
    case SQL_C_SSHORT: return putInteger<SQLSMALLINT>(t, -32768, 32767, value);
    case SQL_C_USHORT: return putInteger<SQLUSMALLINT>(t, 0, 65535, value);
    case SQL_C_SLONG:
        return putInteger<SQLINTEGER>(t, std::numeric_limits<SQLINTEGER>::min(),
                                      std::numeric_limits<SQLINTEGER>::max(), value);
    case SQL_C_ULONG:
        return putInteger<SQLUINTEGER>(t, 0, std::numeric_limits<SQLUINTEGER>::max(), value);
    case SQL_C_FLOAT: {
        double d = 0;
        // Checked against the float range before narrowing, so 1e39 is refused.
        if (!parseReal(t, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        *static_cast<SQLREAL*>(value) = static_cast<SQLREAL>(d);
        return true;
    }
    case SQL_C_DOUBLE: {
        double d = 0;
        if (!parseReal(t, d)) return false;
        *static_cast<SQLDOUBLE*>(value) = d;
        return true;
    }
    case SQL_C_DATE: {
        // dd/mm/yyyy by position; the value is written only when every part converts.
        qint64 day, month, year;
        // Day and month are checked only against 0..99, not against the calendar; the year's four
        // characters may hold a sign, as in "-999".
        if (!part(t, 1, 2, 0, 99, day) || !part(t, 4, 2, 0, 99, month) ||
            !part(t, 7, 4, -9999, 9999, year))
            return false;
        auto* d = static_cast<DATE_STRUCT*>(value);
        d->day = SQLUSMALLINT(day);
        d->month = SQLUSMALLINT(month);
        d->year = SQLSMALLINT(year);
        return true;
    }
    case SQL_C_TIME: {
        qint64 h, m, s;
        if (!part(t, 1, 2, 0, 99, h) || !part(t, 4, 2, 0, 99, m) || !part(t, 7, 2, 0, 99, s))
            return false;
        auto* d = static_cast<TIME_STRUCT*>(value);
        d->hour = SQLUSMALLINT(h);
        d->minute = SQLUSMALLINT(m);
        d->second = SQLUSMALLINT(s);
        return true;
    }
    case SQL_C_TIMESTAMP: {
        // dd/mm/yyyy  hh:mm:ss.f - the fraction runs from character 22 to the end.
        // A text that stops after the seconds (or their ".") has the fraction 0.
        qint64 day, month, year, h, m, s, f = 0;
        if (!part(t, 1, 2, 0, 99, day) || !part(t, 4, 2, 0, 99, month) ||
            !part(t, 7, 4, -9999, 9999, year) || !part(t, 13, 2, 0, 99, h) ||
            !part(t, 16, 2, 0, 99, m) || !part(t, 19, 2, 0, 99, s))
            return false;
        // Characters from 22 on form the fraction: "05/03/2024  14:07:09.25" gives 25, while a
        // text of 21 or fewer characters keeps it 0.
        if (t.size() > 21 &&
            !parseInteger(t.mid(21), 0, std::numeric_limits<quint32>::max(), f))
            return false;
        auto* d = static_cast<TIMESTAMP_STRUCT*>(value);
        d->day = SQLUSMALLINT(day);
        d->month = SQLUSMALLINT(month);
        d->year = SQLSMALLINT(year);
        d->hour = SQLUSMALLINT(h);
        d->minute = SQLUSMALLINT(m);
        d->second = SQLUSMALLINT(s);
        d->fraction = SQLUINTEGER(f);
        return true;
    }
    // Any other C type is refused without writing.
    default: return false;
    }
}
