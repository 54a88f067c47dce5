#pragma once
// Puts the console's widgets behind the core interfaces: message and input
// boxes, file dialogs and the hourglass (errors then show in message boxes).
// Called once the application object exists.
class ConsoleWidgets {
public:
    static void install();
};
