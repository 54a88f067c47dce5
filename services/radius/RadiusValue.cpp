/*
 * Converts attribute values between the database's text and the packet's bytes according to the
 * dictionary type. encode parses text into the packet form and decode turns bytes back into text.
 * matches encodes the stored text and compares the result with the received bytes. The helpers in
 * the anonymous namespace do the four-byte big-endian packing and the date parsing that these
 * methods share.
 */
#include "RadiusValue.h"

#include "RadiusSchema.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTimeZone>

namespace {
// The most significant byte comes first: 0x0A000001 gives the bytes 0A 00 00 01.
QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// Needs at least four bytes; decode calls it only when the value is exactly four bytes long.
quint32 fromBigEndian32(const QByteArray& b)
{
    return (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8)
           | quint32(quint8(b[3]));
}

// Dates as the value entry dialog takes them (MM/DD/YY HH:MM:SS AM), with
// four-digit years, ISO text or plain seconds as well.
std::optional<quint32> parseDate(const QString& text)
{
    // Plain seconds are tried first, so "86400" is a count of seconds rather than a date; a number
    // outside the unsigned 32-bit range falls through to the date formats.
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok && seconds >= 0 && seconds <= 0xFFFFFFFFLL) return quint32(seconds);
    static const char* formats[] = {"MM/dd/yy hh:mm:ss AP", "M/d/yy h:mm:ss AP", "MM/dd/yyyy hh:mm:ss AP",
                                    "M/d/yyyy h:mm:ss AP", "MM/dd/yy",           "MM/dd/yyyy",
                                    "M/d/yyyy",            "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss",
                                    "yyyy-MM-dd"};
    // The formats are tried in order, and the first one that parses and lands in the 32-bit
    // seconds range wins; a parse that lands outside the range lets later formats try.
    for (const char* f : formats) {
        QDateTime d = QDateTime::fromString(text.trimmed(), QString::fromLatin1(f));
        if (!d.isValid()) continue;
        // Qt reads "yy" as 1900 to 1999, so "01/02/05" parses as 1905 and becomes 2005, "12/31/99"
        // stays 1999, and a "69" year becomes 2069.
        if (d.date().year() < 1970) d = d.addYears(100);  // two-digit years count from 1970
        // The parsed wall-clock time is taken as UTC, not local time.
        d.setTimeZone(QTimeZone::utc());
        const qint64 s = d.toSecsSinceEpoch();
        if (s >= 0 && s <= 0xFFFFFFFFLL) return quint32(s);
    }
    return std::nullopt;
}
}  // namespace

std::optional<QByteArray> RadiusValue::encode(const QString& type, const QString& text)
{
    using namespace RadiusSchema;
    if (type.compare(QLatin1String(AttType::String), Qt::CaseInsensitive) == 0) return text.toUtf8();
    if (type.compare(QLatin1String(AttType::Integer), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        // Both signed and unsigned 32-bit values are accepted; a negative value wraps in the cast,
        // so -1 gives FF FF FF FF, the same bytes as 4294967295.
        if (!ok || v < -2147483648LL || v > 0xFFFFFFFFLL) return std::nullopt;
        return bigEndian32(quint32(v));
    }
    if (type.compare(QLatin1String(AttType::IpAddr), Qt::CaseInsensitive) == 0) {
        QHostAddress a;
        // IPv6 or unparsable text gives nothing; toIPv4Address is in host order, and bigEndian32
        // writes it in network order.
        if (!a.setAddress(text.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol) return std::nullopt;
        return bigEndian32(a.toIPv4Address());
    }
    if (type.compare(QLatin1String(AttType::Date), Qt::CaseInsensitive) == 0) {
        const auto s = parseDate(text);
        if (!s) return std::nullopt;
        return bigEndian32(*s);
    }
    // An unknown type gives nothing, so matches is false for it.
    return std::nullopt;
}

QString RadiusValue::decode(const QString& type, const QByteArray& bytes)
{
    using namespace RadiusSchema;
    // Only four-byte values are decoded as numbers, addresses or dates; any other length, or a
    // string type, falls back to UTF-8 text, and integers read back unsigned (a stored -1 decodes
    // as 4294967295).
    const bool four = bytes.size() == 4;
    if (four && type.compare(QLatin1String(AttType::Integer), Qt::CaseInsensitive) == 0)
        return QString::number(fromBigEndian32(bytes));
    if (four && type.compare(QLatin1String(AttType::IpAddr), Qt::CaseInsensitive) == 0)
        return QHostAddress(fromBigEndian32(bytes)).toString();
    if (four && type.compare(QLatin1String(AttType::Date), Qt::CaseInsensitive) == 0)
        return QDateTime::fromSecsSinceEpoch(fromBigEndian32(bytes), QTimeZone::utc()).toString(Qt::ISODate);
    return QString::fromUtf8(bytes);
}

bool RadiusValue::matches(const QString& type, const QString& stored, const QByteArray& received)
{
    const auto expected = encode(type, stored);
    // Because encoded bytes are compared, " 42" and "42" match as integers while strings must be
    // byte-identical; a stored value that fails to encode never matches.
    return expected && *expected == received;
}
