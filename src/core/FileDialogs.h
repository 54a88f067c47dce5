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
    // Replaces the implementation (tests); nullptr restores the real one. Not owned.
    static void setInstance(FileDialogs* d);
};

// The real dialogs, on QFileDialog.
class WidgetFileDialogs : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
};
