#pragma once
// The application's default error display: an error that no command handles
// is shown in an error box (the application title as caption) and the
// console goes on.
class QWidget;

class TErrorDisplay {
public:
    // Call from a catch block: shows the exception being handled.
    static void showCurrent(QWidget* parent = nullptr);
};
