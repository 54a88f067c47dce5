/*
 * Reads and writes the text through TDateText and TDateEntry, and opens a modal TCalForm placed by
 * TPopupPlacement. OnChange fires on every text change, whether typed or set in code.
 */
#include "TDateEdit.h"

#include "Dialogs.h"
#include "TCalForm.h"
#include "TDateEntry.h"
#include "TDateText.h"

#include <QKeyEvent>
#include <QScreen>

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

QDate TDateEdit::Date() const { return TDateText::readShortDate(text()); }

// An invalid date empties the field.
void TDateEdit::setDate(const QDate& d) { setText(d.isValid() ? TDateText::format(d, DateFormat) : QString()); }

bool TDateEdit::Validate()
{
    const TDateEntry::Validation v = TDateEntry::validate(text(), DateFormat, ValidateInput, RequiredField);
    // On an error the text stays as it is; otherwise the text TDateEntry gives back replaces it
    // when it differs.
    if (v.showError) {
        Dialogs::error(QString::fromLatin1(TDateEntry::InvalidDateText), this);
        setFocus();
        return false;
    }
    if (v.text != text()) setText(v.text);
    return v.valid;
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (Validate()) selectAll();
        // Accepted, so Enter never reaches a dialog's default button.
        e->accept();
        return;
    }
    const QString typed = e->text();
    // A read-only field changes only through its pop-up.
    if (!isReadOnly() && typed.size() == 1 && (typed[0] == u'+' || typed[0] == u'-')) {
        const QString moved = TDateEntry::step(text(), typed[0] == u'+' ? 1 : -1, DateFormat);
        // A null step leaves the text unchanged; the text is selected either way.
        if (!moved.isNull()) setText(moved);
        selectAll();
        e->accept();
        return;
    }
    // Keys without a character (arrows, Delete, Home) keep their editing role.
    if (!typed.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !TDateEntry::entersText(typed[0])) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDateEdit::mouseDoubleClickEvent(QMouseEvent*) { OpenPopup(); }

QPoint TDateEdit::PopupPosition(const QSize& popup) const
{
    const QScreen* s = screen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    return TPopupPlacement::place(Placement, field, popup, area, OffsetX, OffsetY, hasFrame());
}

void TDateEdit::OpenPopup()
{
    TCalForm popup(Date(), this);
    popup.move(PopupPosition(popup.size()));
    // Only an accepted pick sets the date; a cancel keeps the text.
    if (popup.exec() == QDialog::Accepted) setDate(popup.ChosenDate());
    selectAll();
}
