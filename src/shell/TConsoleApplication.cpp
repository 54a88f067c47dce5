#include "TConsoleApplication.h"

#include "TErrorDisplay.h"

TConsoleApplication::TConsoleApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TErrorDisplay::showCurrent(activeWindow());
        return false;
    }
}
