#include "TConsoleApplication.h"

#include "ConsoleWidgets.h"
#include "TErrorDisplay.h"

TConsoleApplication::TConsoleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ConsoleWidgets::install();
}

bool TConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TErrorDisplay::showCurrent(activeWindow());
        return false;
    }
}
