#pragma once
// Help is shown through Help::instance(): windows ask for a numbered help
// context or the index; the console installs the real help viewer at start-up.
// Until one is installed (and in tests that install none) help does nothing.
#include <QString>

class QWidget;

class Help {
public:
    virtual ~Help() = default;
    virtual void showContext(QWidget* parent, int context) = 0;
    // The index, filtered by a partial key (empty: the whole index).
    virtual void showIndex(QWidget* parent, const QString& key) = 0;

    static Help& instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(Help* h);
};
