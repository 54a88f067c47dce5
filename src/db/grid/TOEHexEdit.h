#pragma once
// A numeric edit in base 16, 10, 8 or 2: only digits of the base can be typed
// (letters become upper case), optionally kept within MinValue..MaxValue.
#include "TOEEdit.h"

enum TEditBase { ebHex, ebDec, ebOct, ebBin };

class TOEHexEdit : public TOEEdit {
    Q_OBJECT
public:
    explicit TOEHexEdit(QWidget* parent = nullptr);

    TEditBase NumBase() const { return m_base; }
    void setNumBase(TEditBase b);
    qint32 MinValue() const { return m_min; }
    void setMinValue(qint32 v) { m_min = qMax(0, v); }
    qint32 MaxValue() const { return m_max; }
    void setMaxValue(qint32 v) { m_max = qMax(0, v); }
    bool Validate() const { return m_validate; }
    void setValidate(bool on) { m_validate = on; }
    bool ValueCheck() const { return m_valueCheck; }
    void setValueCheck(bool on) { m_valueCheck = on; }

    // The text read in the base; 0 for an empty text, an overflow or a bad digit.
    qint32 Value() const { return textToValue(text(), m_base); }
    // With ValueCheck: clamped (negative to 0, to the range when Validate) and
    // shown in the base. Without it the text stays as the user typed it.
    void setValue(qint32 v);

    static int radix(TEditBase b);
    static qint32 textToValue(const QString& text, TEditBase base);
    static QString valueToText(qint32 v, TEditBase base);
    // Would this text be accepted while typing?
    bool acceptable(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool validDigits(const QString& text) const;
    QString afterKey(QKeyEvent* e, bool& editing) const;

    TEditBase m_base = ebHex;
    qint32 m_min = 0, m_max = 0;
    bool m_validate = false;
    bool m_valueCheck = false;
};
