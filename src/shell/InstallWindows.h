#pragma once
class ConsoleWindows;

// Installs every window module's hook into windows.
void installConsoleWindows(ConsoleWindows& windows);
