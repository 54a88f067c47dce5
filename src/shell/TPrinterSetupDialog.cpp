/*
 * A modal dialog that edits a QPrinter the caller owns and keeps. The constructor fills the
 * printer list, builds the paper list through fillPapers and preselects the printer's current
 * orientation. fillPapers runs again whenever another printer is picked. The printer is changed
 * only by Apply, which OK calls before closing. Cancel closes without touching it.
 */
#include "TPrinterSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

TPrinterSetupDialog::TPrinterSetupDialog(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    PrinterCombo = new QComboBox(this);
    PrinterCombo->addItems(QPrinterInfo::availablePrinterNames());
    QString current = printer.printerName();
    // A printer that has no name yet is shown with the system's default printer preselected.
    if (current.isEmpty()) current = QPrinterInfo::defaultPrinterName();
    // A name missing from the list is not forced in; the combo then keeps its first entry.
    if (PrinterCombo->findText(current) >= 0) PrinterCombo->setCurrentText(current);
    // Without an installed printer the print command writes a file; nothing to choose here.
    PrinterCombo->setEnabled(PrinterCombo->count() > 0);

    PaperCombo = new QComboBox(this);
    // Runs before the connect below while PaperCombo is still empty, so the size to preselect
    // comes from the printer's current page layout.
    fillPapers();
    // Each later printer change refills the paper list. It keeps the chosen size where the new
    // printer offers an equivalent one.
    connect(PrinterCombo, &QComboBox::currentTextChanged, this, &TPrinterSetupDialog::fillPapers);

    PortraitButton = new QRadioButton(QStringLiteral("P&ortrait"), this);
    LandscapeButton = new QRadioButton(QStringLiteral("L&andscape"), this);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? LandscapeButton : PortraitButton)->setChecked(true);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    printerForm->addRow(QStringLiteral("&Name:"), PrinterCombo);
    auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("Si&ze:"), PaperCombo);
    auto* orientationBox = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* orientationLayout = new QVBoxLayout(orientationBox);
    orientationLayout->addWidget(PortraitButton);
    orientationLayout->addWidget(LandscapeButton);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only OK writes into the printer; Cancel leaves every setting as it was.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(paperBox);
    pageRow->addWidget(orientationBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(pageRow);
    layout->addWidget(Buttons);
}

void TPrinterSetupDialog::fillPapers()
{
    // The size to keep: the one now selected, or the printer's own size on the first fill.
    const QPageSize wanted = PaperCombo->count() > 0 ? PaperCombo->currentData().value<QPageSize>()
                                                     : m_printer.pageLayout().pageSize();
    // An unknown printer name, or no printers at all, gives an empty list, which the fixed set of
    // seven common sizes replaces. The combo is therefore never left empty.
    QList<QPageSize> sizes = QPrinterInfo::printerInfo(PrinterCombo->currentText()).supportedPageSizes();
    if (sizes.isEmpty()) {
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3,
                                         QPageSize::A5, QPageSize::B5, QPageSize::Executive})
            sizes << QPageSize(id);
    }
    PaperCombo->clear();
    for (const QPageSize& size : sizes) PaperCombo->addItem(size.name(), QVariant::fromValue(size));
    // Equivalence, not equality, so a size reported under another name still matches. Without a
    // match the combo stays on the first size added.
    for (int i = 0; i < PaperCombo->count(); ++i)
        if (PaperCombo->itemData(i).value<QPageSize>().isEquivalentTo(wanted)) PaperCombo->setCurrentIndex(i);
}

void TPrinterSetupDialog::Apply()
{
    // With no printer listed, the printer's name is left alone and only the page settings change.
    if (PrinterCombo->count() > 0) m_printer.setPrinterName(PrinterCombo->currentText());
    m_printer.setPageSize(PaperCombo->currentData().value<QPageSize>());
    m_printer.setPageOrientation(LandscapeButton->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}
