/*
 * A one-line editor for the welcome message that never holds more UTF-8 than the shared buffer
 * takes. setMessage fits incoming text, and every edit passes through MessageEditChange, which
 * cuts the text back and updates the byte count. So message() returns text that
 * Helpdk32Buffer::fill will copy without cutting.
 */
#include "TMessageEditor.h"

#include "Helpdk32Buffer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {
// One byte of the buffer is kept for the terminating zero: 255 minus 1 gives 254.
constexpr int MaxBytes = HELPDK32_MESSAGE_SIZE - 1;
}

TMessageEditor::TMessageEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMessageEditor"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(tr("Message sent to the user with every accepted authentication:"), this);
    MessageEdit = new QLineEdit(this);
    MessageEdit->setObjectName(QStringLiteral("MessageEdit"));
    MessageEdit->setMinimumWidth(420);
    prompt->setBuddy(MessageEdit);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(prompt);
    layout->addWidget(MessageEdit);
    layout->addWidget(CountLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(MessageEdit, &QLineEdit::textChanged, this, &TMessageEditor::MessageEditChange);
    // Run once by hand so the label shows "0 of 254 bytes" before anything is typed.
    MessageEditChange();
}

void TMessageEditor::setMessage(const QString& text) { MessageEdit->setText(Helpdk32Buffer::fit(text, MaxBytes)); }

QString TMessageEditor::message() const { return MessageEdit->text(); }

void TMessageEditor::MessageEditChange()
{
    // Typing or pasting past the buffer is cut back at once, so what is shown
    // is what will be stored.
    const QString text = MessageEdit->text();
    const QString fitted = Helpdk32Buffer::fit(text, MaxBytes);
    if (fitted != text) {
        // setText puts the cursor at the end, so the old position is restored, clamped to the new
        // length. For example, a cursor at 258 in a 260-character ASCII paste ends at 254.
        const int cursor = qMin(MessageEdit->cursorPosition(), int(fitted.size()));
        MessageEdit->setText(fitted);
        MessageEdit->setCursorPosition(cursor);
        return;  // setText came back here already
    }
    // The count is in bytes, not characters: "é" counts 2.
    CountLabel->setText(tr("%1 of %2 bytes").arg(text.toUtf8().size()).arg(MaxBytes));
}

