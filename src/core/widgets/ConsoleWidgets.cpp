/*
 * Installs the widget implementations as defaults, not overrides, so a test's setInstance still
 * wins. Function-local statics keep them alive, since the setters take no ownership.
 */
#include "ConsoleWidgets.h"

#include "WidgetDialogs.h"
#include "WidgetFileDialogs.h"
#include "WidgetWaitCursor.h"

void ConsoleWidgets::install()
{
    static WidgetDialogs dialogs;
    static WidgetFileDialogs fileDialogs;
    static WidgetWaitCursor hourglass;
    Dialogs::setDefault(&dialogs);
    FileDialogs::setDefault(&fileDialogs);
    WaitCursor::setIndicator(&hourglass);
}
