/*
 * Save and open dialogs share one answer queue, so answers are used in call order whatever the
 * kind of dialog. The constructor makes this object the global FileDialogs instance and the
 * destructor clears it, so it must outlive every dialog the code under test opens.
 */
#pragma once
// Scripted stand-in for FileDialogs: records each dialog and answers from a
// queue (an empty answer, or none queued, is a cancel).
#include "FileDialogs.h"

#include <QList>
#include <QStringList>

class ScriptedFileDialogs : public FileDialogs {
public:
    struct Shown {
        bool save;
        QString caption, filter, defaultSuffix;
    };

    ScriptedFileDialogs() { FileDialogs::setInstance(this); }
    ~ScriptedFileDialogs() override { FileDialogs::setInstance(nullptr); }

    void answer(const QString& fileName) { m_answers << fileName; }
    const QList<Shown>& shown() const { return m_shown; }

    QString saveFileName(QWidget*, const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override
    {
        // Every call is recorded before it is answered, including calls that end in a cancel.
        m_shown.append({true, caption, filter, defaultSuffix});
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString& caption, const QString& filter) override
    {
        // An open dialog is recorded with save false and an empty suffix.
        m_shown.append({false, caption, filter, QString()});
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }

private:
    QList<Shown> m_shown;
    QStringList m_answers;
};
