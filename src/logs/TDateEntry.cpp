/*
 * Typing rules for a date field: entersText filters each key, step serves "+" and "-", and
 * validate runs when the field is left. Dates are read as month/day/year by TDateText and written
 * back in the field's own format.
 */
#include "TDateEntry.h"

#include "TDateText.h"

bool TDateEntry::entersText(QChar c)
{
    return c == QChar(u'\b') || (c >= QChar(u'/') && c <= QChar(u'9'));
}

QString TDateEntry::step(const QString& text, int days, const QString& dateFormat)
{
    const QDate d = TDateText::readShortDate(text);
    if (!d.isValid()) return QString();
    return TDateText::format(d.addDays(days), dateFormat);
}

TDateEntry::Validation TDateEntry::validate(const QString& text, const QString& dateFormat,
                                            bool validateInput, bool requiredField)
{
    Validation v;
    v.text = text;
    // A blank required field goes on to the date check, which it cannot pass.
    if (text.trimmed().isEmpty() && !requiredField) return v;
    const QDate d = TDateText::readShortDate(text);
    if (!d.isValid()) {
        // Without validation a text that is no date stays as typed.
        if (validateInput) {
            v.valid = false;
            v.showError = true;
        }
        return v;
    }
    v.text = TDateText::format(d, dateFormat);
    return v;
}
