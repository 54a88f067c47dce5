#pragma once
// Every open/save file dialog of the console goes through FileDialogs::instance(),
// so that tests can answer them (tests/support/ScriptedFileDialogs.h) instead
// of blocking on a modal window.
#include <QString>

class QWidget;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // filter in Qt form, e.g. "Text files (*.TXT *.txt)". defaultSuffix without
    // the dot is added to a name typed without one. Empty result: cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;

    static FileDialogs& instance();
    // Replaces the implementation (tests); nullptr restores the default one. Not owned.
    static void setInstance(FileDialogs* d);
    // The implementation used when none is set (the console installs its own);
    // without one every dialog is cancelled.
    static void setDefault(FileDialogs* d);
};
