/*
 * Shows Dialogs' boxes with Qt widgets. Icons and button sets are translated to Qt, and Qt's
 * answer is translated back to the Dialogs Button values.
 */
#include "WidgetDialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

int WidgetDialogs::messageBox(QWidget* parent, const QString& text, const QString& caption,
                              Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
    case Information: box.setIcon(QMessageBox::Information); break;
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Error: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case NoIcon: break;
    }
    // Each pair links a Qt standard button to the Dialogs value returned for it. The same list
    // gives the buttons shown and decodes the result.
    struct Map { QMessageBox::StandardButton qt; int result; };
    QList<Map> map;
    switch (buttons) {
    case OkOnly: map = {{QMessageBox::Ok, Ok}}; break;
    case OkCancel: map = {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}}; break;
    case YesNo:
    case YesNoDefaultNo: map = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}; break;
    case YesNoCancel:
        map = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}};
        break;
    case RetryCancel: map = {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}; break;
    case AbortRetryIgnore:
        map = {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}};
        break;
    case AbortRetry: map = {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Map& m : map) set |= m.qt;
    box.setStandardButtons(set);
    // Otherwise Qt picks the default itself; here pressing Enter answers No.
    if (buttons == YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    const int chosen = box.exec();
    for (const Map& m : map)
        if (m.qt == chosen) return m.result;
    // A box closed without any listed button, for example by Escape, gives Ok for a single-button
    // box. Every other box gives Cancel in that case, even YesNo, which has no Cancel button.
    return map.size() == 1 ? map.front().result : Cancel;
}

bool WidgetDialogs::inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                               QString& value, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal,
                                               value, &ok);
    // value keeps its initial text when the box is cancelled.
    if (ok) value = text;
    return ok;
}
