#pragma once
// Text form of the values in bound ODBC buffers, for display and editing:
// numbers in decimal, reals as " 1.00000000000000E+0000", dates day/month/year,
// times hh:mm:ss, timestamps "dd/mm/yyyy  hh:mm:ss.fraction"; trailing blanks
// are removed both ways. Character data is UTF-8.
#include <QString>

#include <sql.h>

class TValueText {
public:
    // Bytes of a character buffer (the bound buffers hold 254 and a zero).
    static constexpr int CharBufferSize = 255;

    // The text of one buffer element of type CType; empty for binary and
    // unknown types.
    static QString ValueToText(SQLSMALLINT CType, const void* value);

    // Writes text into one buffer element of type CType. False, with nothing
    // written, when the text does not convert completely, does not fit the type's
    // range, or (character data) needs more than bufferSize - 1 bytes: a longer
    // text is refused rather than silently cut.
    static bool TextToValue(const QString& text, SQLSMALLINT CType, void* value,
                            int bufferSize = CharBufferSize);

    // Real number in the fixed scientific form: a blank or "-", one digit, ".",
    // 14 digits, "E", the exponent's sign and 4 digits.
    static QString FormatReal(double v);

    // UTF-8 bytes from a driver; a multi-byte character cut by the end of a
    // buffer is dropped rather than shown as a replacement character.
    static QString FromDriverText(const char* bytes, qsizetype len);

    static QString TrimRight(const QString& s);
};
