#pragma once
// The console's application object: an exception that escapes a window's
// event handler reaches the default error display instead of ending the program.
#include <QApplication>

class TConsoleApplication : public QApplication {
public:
    static const QString Title;

    TConsoleApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
