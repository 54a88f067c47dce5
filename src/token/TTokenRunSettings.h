#pragma once
// What the initializer window's controls say when a run starts: the mapped
// value of each list (empty when nothing is selected) and the fields' texts.
// The run works on this copy, so changing a control during a run changes nothing.
#include <QByteArray>
#include <QString>

struct TTokenRunSettings {
    bool PinFeedback = true;
    bool ChangeablePin = true;
    QString PinTries;
    QString PinLength;  // "3" to "7", "0" for eight
    QString InitialPin;
    QString DisplayFormat;  // "0" hexadecimal, "1" decimal
    bool Telephone = false;
    QString Language;
    QString NumberOfKeys;
    bool RandomKeys = false;
    bool WeakKeys = true;
    QString Keys[3];
    bool FullChallenge = true;
    QString PowerPeriod;
    bool IdRequired = false;
    QString UserId;

    // Each list's value as a number; EConvertError when one has no selection.
    static int Number(const QString& value);
    int MinimumPinLength() const;  // 3 to 8
    int KeyCount() const;
    int LanguageNumber() const;
    // 0 to 7: hexadecimal/decimal, +1 telephone, +4 reduced challenge.
    int OptionsCode() const;
    // The 13 bytes of the option block.
    QByteArray OptionBlock() const;
};
