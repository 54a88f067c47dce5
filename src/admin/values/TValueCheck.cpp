/*
 * Checks typed attribute values against the schema's type names and supplies the matching hint.
 * Types are compared as exact strings, so an unknown type fails validation and gets an empty hint.
 */
#include "TValueCheck.h"

#include "RadiusSchema.h"

#include <QDateTime>
#include <QLocale>

#include <arpa/inet.h>

namespace T = RadiusSchema::AttType;

bool TValueCheck::ParsesAsAddress(const QString& text)
{
    // A NUL inside would let inet_addr read only the text before it.
    if (text.contains(QChar(0))) return false;
    return inet_addr(text.toLatin1().constData()) != INADDR_NONE;
}

bool TValueCheck::Validate(const QString& value, const QString& type)
{
    if (type == QLatin1String(T::String)) return !value.isEmpty();
    if (type == QLatin1String(T::IpAddr))
        return ParsesAsAddress(value) || value == QLatin1String("255.255.255.255");
    if (type == QLatin1String(T::Integer)) {
        bool ok = false;
        // toInt fails outside the 32-bit range, e.g. for "2147483648".
        value.toInt(&ok, 10);
        return ok;
    }
    if (type == QLatin1String(T::Date)) {
        const QLocale locale;
        // Tried first as a date with time, then as a date alone, both in the default locale's
        // short format.
        return locale.toDateTime(value, QLocale::ShortFormat).isValid() ||
               locale.toDate(value, QLocale::ShortFormat).isValid();
    }
    return false;
}

QString TValueCheck::Hint(const QString& type)
{
    if (type == QLatin1String(T::String)) return QStringLiteral("as string, ie ABC123abc.");
    if (type == QLatin1String(T::Integer)) return QStringLiteral("as a number, ie 123.");
    if (type == QLatin1String(T::IpAddr)) return QStringLiteral("as IP Address, ie 160.0.1.89");
    if (type == QLatin1String(T::Date))
        return QStringLiteral("as a date in form: MM/DD/YY HH:MM:SS AM or PM, current date is: ") +
               QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    return {};
}
