#pragma once
// "Select Serial Port": one of COM1 to COM4.
#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class TOERadioGroup;

class TformPickCom : public QDialog {
    Q_OBJECT
public:
    explicit TformPickCom(QWidget* owner = nullptr);

    TOERadioGroup* radioCom;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Shows the dialog modally with port preselected (none above 4); the
    // chosen port, or 0 when cancelled.
    static int Choose(int port, QWidget* owner = nullptr);
};
