#pragma once
// Scripted stand-in for Dialogs: records every box with its exact texts and
// answers from a queue, so no test ever blocks on a modal window.
#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        enum Kind { Message, Input } kind;
        QString caption;
        QString text;  // message text, or the input box's prompt
        Icon icon = NoIcon;
        Buttons buttons = OkOnly;
    };

    ScriptedDialogs() { Dialogs::setInstance(this); }
    ~ScriptedDialogs() override { Dialogs::setInstance(nullptr); }

    // Answers, used in order. Without a queued answer a message box returns its
    // default button (Ok / Yes / Retry / Abort; No for YesNoDefaultNo) and an input box is cancelled.
    void answer(int button) { m_buttons << button; }
    void input(const QString& value) { m_inputs << value; m_inputOk << true; }
    void cancelInput() { m_inputs << QString(); m_inputOk << false; }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;  // every message text and prompt, in order
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.back().text; }
    void clear() { m_shown.clear(); }

    int messageBox(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                   Buttons buttons) override;
    bool inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                    QString& value, bool password) override;

private:
    QList<Shown> m_shown;
    QList<int> m_buttons;
    QStringList m_inputs;
    QList<bool> m_inputOk;
};
