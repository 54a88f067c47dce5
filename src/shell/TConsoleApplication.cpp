#include "TConsoleApplication.h"

#include "ConsoleWidgets.h"
#include "TErrorDisplay.h"

const QString TConsoleApplication::Title = QStringLiteral("Quillmarsh RADIUS Server");

TConsoleApplication::TConsoleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application title, where windows and boxes ask for it. No display
    // name is set: Qt would append it to every caption the window system shows.
    setApplicationName(Title);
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
