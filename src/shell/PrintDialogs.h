#pragma once
// The platform's print and printer-setup dialogs, behind a seam so that tests
// can confirm them (printing to a PDF file) without a modal window.
class QPrinter;
class QWidget;

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // True when the user confirmed; printer then holds the choices made.
    virtual bool print(QWidget* parent, QPrinter& printer) = 0;
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;

    static PrintDialogs& instance();
    // Not owned; nullptr restores the real dialogs.
    static void setInstance(PrintDialogs* d);
};

class WidgetPrintDialogs : public PrintDialogs {
public:
    bool print(QWidget* parent, QPrinter& printer) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;
};
