#pragma once
// Text from outside (a caller's name, a start argument) made safe for a log
// line: control characters and line breaks become \xNN escapes, so one call
// can never write a second, forged line, and the text is cut to a length.
#include <QString>

class LogText {
public:
    static constexpr int DefaultMaxChars = 256;
    static QString printable(const QString& text, int maxChars = DefaultMaxChars);
};
