/*
 * Converts text to and from a 32-bit value in the edit's base and filters every editing key.
 * afterKey builds the text the key would leave, acceptable checks that it holds only upper-case
 * digits of the base and, with Validate, lies within MinValue..MaxValue, and keyPressEvent drops
 * any key that fails. Accepted typed or pasted text is inserted upper-cased, and leaving focus
 * rewrites the text through setValue.
 */
#include "TOEHexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

#include <limits>

TOEHexEdit::TOEHexEdit(QWidget* parent) : TOEEdit(parent) {}

int TOEHexEdit::radix(TEditBase b)
{
    switch (b) {
    case ebDec: return 10;
    case ebOct: return 8;
    case ebBin: return 2;
    default: return 16;
    }
}

namespace {
int digitValue(QChar c)
{
    if (c >= '0' && c <= '9') return c.unicode() - '0';
    if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
    return -1;
}
}  // namespace

// Accumulates in 64 bits so that passing the qint32 maximum is caught before the cast: hex
// "7FFFFFFF" gives 2147483647, while "80000000" gives 0, as does an empty text.
qint32 TOEHexEdit::textToValue(const QString& text, TEditBase base)
{
    const int r = radix(base);
    qint64 v = 0;
    for (QChar c : text) {
        const int d = digitValue(c);
        if (d < 0 || d >= r) return 0;
        v = v * r + d;
        if (v > std::numeric_limits<qint32>::max()) return 0;
    }
    return qint32(v);
}

QString TOEHexEdit::valueToText(qint32 v, TEditBase base)
{
    // No sign: a negative value shows its magnitude's digits.
    quint32 u = v < 0 ? quint32(-qint64(v)) : quint32(v);
    // The magnitude is taken through qint64, so even the smallest qint32 yields 2147483648 without
    // overflow; -255 in hex shows FF.
    return QString::number(u, radix(base)).toUpper();
}

void TOEHexEdit::setValue(qint32 v)
{
    if (!m_valueCheck) return;
    if (v < 0) v = 0;
    // The upper bound is raised to at least MinValue to keep qBound's bounds in order: with min 10
    // and max 0, every value becomes 10.
    if (m_validate) v = qBound(m_min, v, qMax(m_min, m_max));
    setText(valueToText(v, m_base));
}

void TOEHexEdit::setNumBase(TEditBase b)
{
    // Read in the old base before switching, so hex "FF" becomes decimal "255"; without ValueCheck
    // the text is left alone and is then read in the new base.
    const qint32 v = Value();
    m_base = b;
    setValue(v);
}

bool TOEHexEdit::validDigits(const QString& text) const
{
    const int r = radix(m_base);
    for (QChar c : text) {
        const int d = digitValue(c);
        // Lower-case letters are refused even where they are digits of the base, so only the
        // upper-cased text built by afterKey passes.
        if (d < 0 || d >= r || (c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

bool TOEHexEdit::acceptable(const QString& text) const
{
    if (!validDigits(text)) return false;
    if (m_validate) {
        const qint32 v = textToValue(text, m_base);
        // An overflowing or empty text reads as 0 here, so clearing the field is refused whenever
        // MinValue is above 0.
        if (v < m_min || v > m_max) return false;
    }
    return true;
}

QString TOEHexEdit::afterKey(QKeyEvent* e, bool& editing) const
{
    // The text as it would be after the key, the key replacing the selection.
    QString t = text();
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int len = hasSelectedText() ? int(selectedText().size()) : 0;
    editing = true;
    // Captures start and len by reference so that the Backspace and Delete adjustments below take
    // effect.
    auto replaced = [&](const QString& with) { return t.left(start) + with + t.mid(start + len); };
    if (e->matches(QKeySequence::Paste))
        return replaced(QApplication::clipboard()->text().toUpper());
    if (e->matches(QKeySequence::Cut)) return replaced({});
    if (e->key() == Qt::Key_Backspace) {
        // Without a selection, Backspace removes the character before the cursor; at position 0
        // the text is unchanged.
        if (len == 0 && start > 0) { --start; len = 1; }
        return replaced({});
    }
    if (e->key() == Qt::Key_Delete) {
        if (len == 0) len = 1;
        return replaced({});
    }
    const QString typed = e->text().toUpper();
    if (!typed.isEmpty() && typed.at(0).isPrint()) return replaced(typed);
    editing = false;
    return t;
}

void TOEHexEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        TOEEdit::keyPressEvent(e);
        return;
    }
    bool editing = false;
    const QString result = afterKey(e, editing);
    // Keys with no printable text, such as arrows, reach the base class unchecked.
    if (!editing) {  // cursor movement and the like
        TOEEdit::keyPressEvent(e);
        return;
    }
    // A refused key is still accepted so that the base class does not apply it as well.
    if (isReadOnly() || !acceptable(result)) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        // Inserts the same upper-cased clipboard text that acceptable checked, replacing the
        // selection.
        insert(QApplication::clipboard()->text().toUpper());
        e->accept();
        return;
    }
    const QString typed = e->text().toUpper();
    // Cut is excluded here so that the base class removes the selection and fills the clipboard.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !e->matches(QKeySequence::Cut)) {
        insert(typed);  // upper case whatever was typed
        e->accept();
        return;
    }
    TOEEdit::keyPressEvent(e);
}

void TOEHexEdit::focusInEvent(QFocusEvent* e)
{
    TOEEdit::focusInEvent(e);
    // Deferred to the event loop so the whole text is selected after the focus change has been
    // handled.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TOEHexEdit::focusOutEvent(QFocusEvent* e)
{
    // With ValueCheck, normalises the text on leaving: "0ff" cannot occur, but "00FF" becomes
    // "FF", clamped to the range.
    setValue(Value());
    TOEEdit::focusOutEvent(e);
}
