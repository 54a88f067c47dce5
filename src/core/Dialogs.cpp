/*
 * Chooses which Dialogs implementation answers: a test override first, then the installed default,
 * then a LogDialogs fallback. The static shorthands all route through that choice and use the
 * application name as the caption.
 */
#include "Dialogs.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
Dialogs* g_override = nullptr;
Dialogs* g_default = nullptr;

QString appTitle() { return QCoreApplication::applicationName(); }
}  // namespace

Dialogs& Dialogs::instance()
{
    static LogDialogs fallback;
    if (g_override) return *g_override;
    return g_default ? *g_default : fallback;
}

void Dialogs::setInstance(Dialogs* d) { g_override = d; }
void Dialogs::setDefault(Dialogs* d) { g_default = d; }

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
    // Any answer but Yes counts as not confirmed, including the No that LogDialogs gives.
    return instance().messageBox(parent, text, appTitle(), Question, YesNo) == Yes;
}

int LogDialogs::messageBox(QWidget*, const QString& text, const QString& caption, Icon icon,
                           Buttons buttons)
{
    if (icon == Error)
        qCritical().noquote() << caption << ":" << text;
    else
        qWarning().noquote() << caption << ":" << text;
    // Answers with the refusing button. For example, YesNo gives No, so a logged confirm() returns
    // false; AbortRetry gives Abort.
    switch (buttons) {
    case OkOnly: return Ok;
    case YesNo:
    case YesNoDefaultNo: return No;
    case AbortRetryIgnore:
    case AbortRetry: return Abort;
    // OkCancel, YesNoCancel and RetryCancel all land here.
    default: return Cancel;
    }
}

bool LogDialogs::inputQuery(QWidget*, const QString& caption, const QString& prompt, QString&, bool)
{
    qWarning().noquote() << caption << ":" << prompt << "(no one to answer)";
    return false;
}
