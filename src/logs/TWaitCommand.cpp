/*
 * Runs a command under the wait cursor and keeps any exception until the cursor's scope has ended,
 * then rethrows it so the error display handles it as the current exception.
 */
#include "TWaitCommand.h"

#include "TErrorDisplay.h"
#include "WaitCursor.h"

#include <exception>

void TWaitCommand::run(QWidget* parent, const std::function<void()>& command)
{
    std::exception_ptr failure;
    {
        WaitCursor hourglass;
        try {
            command();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        TErrorDisplay::showCurrent(parent);
    }
}
