#include "PrintDialogs.h"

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
    // Printer choice and its options; the choice is kept for the next print.
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QObject::tr("Printer Setup"));
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dlg.exec() == QDialog::Accepted;
}
