#include "PrintDialogs.h"

#include "TPrinterSetupDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {
PrintDialogs* g_override = nullptr;
}

PrintDialogs& PrintDialogs::instance()
{
    static WidgetPrintDialogs real;
    return g_override ? *g_override : real;
}

void PrintDialogs::setInstance(PrintDialogs* d) { g_override = d; }

bool WidgetPrintDialogs::print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool WidgetPrintDialogs::printerSetup(QWidget* parent, QPrinter& printer)
{
    // Printer choice and its page settings only; the choice is kept for the next print.
    TPrinterSetupDialog dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}
