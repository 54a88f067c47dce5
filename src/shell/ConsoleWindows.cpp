/*
 * A function-local static holds the single registry, built on first use.
 */
#include "ConsoleWindows.h"

ConsoleWindows& ConsoleWindows::instance()
{
    static ConsoleWindows windows;
    return windows;
}
