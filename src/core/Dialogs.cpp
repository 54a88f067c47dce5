#include "Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
Dialogs* g_override = nullptr;

QString appTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}
}  // namespace

Dialogs& Dialogs::instance()
{
    static WidgetDialogs real;
    return g_override ? *g_override : real;
}

void Dialogs::setInstance(Dialogs* d) { g_override = d; }

void Dialogs::showMessage(const QString& text, QWidget* parent)
{
    instance().messageBox(parent, text, appTitle(), NoIcon, OkOnly);
}

void Dialogs::error(const QString& text, QWidget* parent)
{
    instance().messageBox(parent, text, appTitle(), Error, OkOnly);
}

void Dialogs::warning(const QString& text, QWidget* parent)
{
    instance().messageBox(parent, text, appTitle(), Warning, OkOnly);
}

bool Dialogs::confirm(const QString& text, QWidget* parent)
{
    return instance().messageBox(parent, text, appTitle(), Question, YesNo) == Yes;
}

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
    struct Map { QMessageBox::StandardButton qt; int result; };
    QList<Map> map;
    switch (buttons) {
    case OkOnly: map = {{QMessageBox::Ok, Ok}}; break;
    case OkCancel: map = {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}}; break;
    case YesNo: map = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}; break;
    case YesNoCancel:
        map = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}};
        break;
    case RetryCancel: map = {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}; break;
    case AbortRetryIgnore:
        map = {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Map& m : map) set |= m.qt;
    box.setStandardButtons(set);
    const int chosen = box.exec();
    for (const Map& m : map)
        if (m.qt == chosen) return m.result;
    return map.size() == 1 ? map.front().result : Cancel;
}

bool WidgetDialogs::inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                               QString& value, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal,
                                               value, &ok);
    if (ok) value = text;
    return ok;
}
