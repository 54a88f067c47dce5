#pragma once
// Whether a typed attribute value suits the attribute's type, and the hint
// the value entry dialog shows for each type.
#include <QString>

class TValueCheck {
public:
    // "string": at least one character; "integer": a 32-bit signed decimal
    // number; "ipaddr": a dotted IPv4 address as the platform's inet_addr
    // reads it, including "255.255.255.255" (its error value); "date": a date
    // and time (or a date) in the locale's short format. Other types: false.
    static bool Validate(const QString& value, const QString& type);
    // The platform's address parser accepts the text (INADDR_NONE aside).
    static bool ParsesAsAddress(const QString& text);
    // Hint for the type; empty for an unknown one.
    static QString Hint(const QString& type);
};
