#pragma once
// A window command run under the hourglass whose failure reaches the
// application's error display only after the normal cursor is back.
#include <functional>

class QWidget;

class TWaitCommand {
public:
    static void run(QWidget* parent, const std::function<void()>& command);
};
