#pragma once
// "Printer Setup": the printer the console prints on and its page settings
// (paper size, orientation), kept in the printer for the next print. It
// chooses only; printing is the print command's.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QPrinter;
class QRadioButton;

class TPrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPrinterSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    QComboBox* PrinterCombo = nullptr;
    QComboBox* PaperCombo = nullptr;
    QRadioButton* PortraitButton = nullptr;
    QRadioButton* LandscapeButton = nullptr;
    QDialogButtonBox* Buttons = nullptr;

    // Writes the choices into the printer (also what OK does).
    void Apply();

private:
    void fillPapers();

    QPrinter& m_printer;
};
