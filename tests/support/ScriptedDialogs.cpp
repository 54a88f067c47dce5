/*
 * Records every message box and input box in m_shown, then answers it from the queues that answer,
 * input and cancelInput fill.
 */
#include "ScriptedDialogs.h"

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown) out << s.text;
    return out;
}

int ScriptedDialogs::messageBox(QWidget*, const QString& text, const QString& caption, Icon icon,
                                Buttons buttons)
{
    m_shown.append({Shown::Message, caption, text, icon, buttons});
    // A queued answer wins even if that button is not part of the box's button set.
    if (!m_buttons.isEmpty()) return m_buttons.takeFirst();
    switch (buttons) {
    case YesNo:
    case YesNoCancel: return Yes;
    case YesNoDefaultNo: return No;
    case RetryCancel: return Retry;
    case AbortRetryIgnore:
    case AbortRetry: return Abort;
    default: return Ok;
    }
}

bool ScriptedDialogs::inputQuery(QWidget*, const QString& caption, const QString& prompt,
                                 QString& value, bool)
{
    m_shown.append({Shown::Input, caption, prompt, NoIcon, OkCancel});
    if (m_inputs.isEmpty()) return false;
    const QString v = m_inputs.takeFirst();
    // input and cancelInput always append to both lists together, so they stay paired. A cancel
    // leaves value as it was.
    const bool ok = m_inputOk.takeFirst();
    if (ok) value = v;
    return ok;
}
