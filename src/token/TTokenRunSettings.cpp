/*
 * Turns the window's captured texts into numbers, the options code kept with a stored key, and the
 * option block sent to the token.
 */
#include "TTokenRunSettings.h"

#include "EConvertError.h"

int TTokenRunSettings::Number(const QString& value)
{
    bool ok = false;
    // Surrounding blanks are ignored; an empty value, from a list with nothing selected, fails
    // here.
    const int n = value.trimmed().toInt(&ok);
    if (!ok) throw EConvertError::notAnInteger(value);
    return n;
}

int TTokenRunSettings::MinimumPinLength() const
{
    const int n = Number(PinLength);
    return n == 0 ? 8 : n;
}

int TTokenRunSettings::KeyCount() const { return Number(NumberOfKeys); }

int TTokenRunSettings::LanguageNumber() const { return Number(Language); }

int TTokenRunSettings::OptionsCode() const
{
    // Decimal display with telephone format and reduced challenge gives 1*2 + 1 + 4 = 7.
    return Number(DisplayFormat) * 2 + (Telephone ? 1 : 0) + (FullChallenge ? 0 : 4);
}

QByteArray TTokenRunSettings::OptionBlock() const
{
    // Feedback off gives 0 whatever ChangeablePin says.
    const char pinOption = !PinFeedback ? 0x00 : ChangeablePin ? 0x01 : 0x03;
    const char challengeAndId = char((FullChallenge ? 0 : 2) + (IdRequired ? 1 : 0));
    QByteArray block;
    block += pinOption;
    block += char(Number(DisplayFormat));
    block += char(Telephone ? 1 : 0);
    block += '\x0B';
    block += challengeAndId;
    block += char(Number(PinTries));
    block += char(Number(PinLength));
    block += '\x0B';
    block += char(Number(PowerPeriod));
    block += char(Number(Language));
    block += char(Number(NumberOfKeys));
    block += '\x0B';
    block += '\x0C';
    return block;
}
