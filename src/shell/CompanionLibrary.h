#pragma once
// The companion library "Helpdk32" (libHelpdk32.so in the console's program
// directory): loaded by name for each call and unloaded right after. A library
// that does not load or lacks the entry makes the call do nothing and return
// false; no message is shown.
#include <QString>

class QWidget;

class CompanionLibrary {
public:
    // dir: the directory of the library, with or without a trailing slash.
    explicit CompanionLibrary(const QString& dir);

    // Edits the zero-terminated text in buffer (255 bytes) in place.
    bool GetNewMsg(QWidget* owner, char* buffer, const QString& title) const;
    bool ShowSupport(QWidget* owner) const;
    bool ShowAbout(QWidget* owner) const;

    QString fileBase() const { return m_base; }

private:
    QString m_base;  // directory + "Helpdk32"; the platform adds prefix and suffix
};
