#pragma once
// Every message box, input box and confirmation of the console goes through
// Dialogs::instance(), so that a test can answer them with ScriptedDialogs and
// assert their exact texts instead of blocking on a modal window.
#include <QString>

class QWidget;

class Dialogs {
public:
    enum Icon { NoIcon, Information, Warning, Error, Question };
    // Button values follow the classic message-box results.
    enum Button { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
    // YesNoDefaultNo: Yes and No with No as the default button, for questions
    // whose careless confirmation does harm.
    enum Buttons { OkOnly, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesNoDefaultNo,
                   AbortRetry };

    virtual ~Dialogs() = default;

    // Returns the Button the user chose.
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption,
                           Icon icon, Buttons buttons) = 0;
    // Input box: returns false when cancelled; value holds the initial text on entry.
    virtual bool inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                            QString& value, bool password = false) = 0;

    static Dialogs& instance();
    // Replaces the implementation (tests); nullptr restores the default one. Not owned.
    static void setInstance(Dialogs* d);
    // The implementation used when none is set: the console installs its message
    // boxes; without one (a service, a tool) boxes go to the log and are refused.
    static void setDefault(Dialogs* d);

    // Shorthands used throughout the console.
    static void showMessage(const QString& text, QWidget* parent = nullptr);
    static void error(const QString& text, QWidget* parent = nullptr);
    static void warning(const QString& text, QWidget* parent = nullptr);
    static bool confirm(const QString& text, QWidget* parent = nullptr);  // Yes/No
};

// Without a window system: each box is written to the log and answered with its
// refusing button (Ok for a box that only informs), each input box is cancelled.
class LogDialogs : public Dialogs {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                   Buttons buttons) override;
    bool inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                    QString& value, bool password) override;
};
