#pragma once
// The service buttons of the settings windows ("Start", "Stop", "Start
// Debug"): each action under the hourglass, its failure shown once the
// cursor is back, and the state reached in the window's status label.
#include "TSettingsService.h"

class QLabel;
class QWidget;

class TServiceButtons {
public:
    using Action = QString (TSettingsService::*)();
    static void Run(QWidget* window, QLabel* status, TSettingsService& service, Action action);
    // The debug run's window goes beside the settings window's owner: it outlives it.
    static void StartDebug(QWidget* window, QLabel* status, TSettingsService& service);
};
