#pragma once
// Attribute values between the database's text and the packet's bytes, by the
// dictionary type: "string" as UTF-8 bytes, "integer" as 4 bytes big-endian,
// "ipaddr" as 4 address bytes, "date" as 4 bytes of seconds since 1970 (UTC).
#include <QByteArray>
#include <QString>

#include <optional>

class RadiusValue {
public:
    // Nothing when the text is not a value of the type (or the type is unknown).
    static std::optional<QByteArray> encode(const QString& type, const QString& text);
    // The text form; integers and dates as numbers, addresses dotted.
    static QString decode(const QString& type, const QByteArray& bytes);
    // Whether the request's bytes carry the stored value: numbers and
    // addresses compare as values, strings byte for byte.
    static bool matches(const QString& type, const QString& stored, const QByteArray& received);
};
