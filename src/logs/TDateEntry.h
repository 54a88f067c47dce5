#pragma once
// The typing rules of a date field, apart from the field: which characters
// enter the text, what "+" and "-" make of it, and what validation answers.
#include <QChar>
#include <QString>

class TDateEntry {
public:
    static constexpr char InvalidDateText[] = "Please enter a valid date.";

    // Backspace and the characters "/" to "9" (the slash and the digits).
    static bool entersText(QChar c);
    // The text's date moved by days, in dateFormat; null when the text is not a date.
    static QString step(const QString& text, int days, const QString& dateFormat);

    struct Validation {
        bool valid = true;
        bool showError = false;  // show InvalidDateText and put the focus back
        QString text;            // what the field holds afterwards
    };
    static Validation validate(const QString& text, const QString& dateFormat, bool validateInput,
                               bool requiredField);
};
