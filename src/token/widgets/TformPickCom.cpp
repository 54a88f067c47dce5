/*
 * Builds a modal port picker: a radio group listing COM1 to COM4 above an OK/Cancel box, in a bold
 * font. Choose runs one instance on the stack, preselects the caller's port, and turns the
 * selected radio index back into a port number.
 */
#include "TformPickCom.h"

#include "TOERadioGroup.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TformPickCom::TformPickCom(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("formPickCom"));
    setWindowTitle(QStringLiteral("Select Serial Port"));
    // CustomizeWindowHint with only WindowTitleHint keeps the title bar but drops the default
    // window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    radioCom = new TOERadioGroup(this);
    radioCom->setObjectName(QStringLiteral("radioCom"));
    radioCom->setTitle(QStringLiteral("Serial Port"));
    TComboValues ports;
    // Each item's data is its port number as text, so index i holds port i + 1.
    for (int i = 1; i <= 4; ++i) ports.Items.append({QStringLiteral("COM%1").arg(i), QString::number(i)});
    radioCom->setValues(ports);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QDialogButtonBox::Ok);
    CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(radioCom);
    layout->addWidget(buttons);
    OKBtn->setFocus();
}

int TformPickCom::Choose(int port, QWidget* owner)
{
    TformPickCom dialog(owner);
    // A port outside 1..4 passes index -1 rather than an out-of-range index.
    dialog.radioCom->setItemIndex(port >= 1 && port <= 4 ? port - 1 : -1);
    if (dialog.exec() != QDialog::Accepted) return 0;
    const int chosen = dialog.radioCom->ItemIndex();
    // Index 2 gives port 3; with no item chosen, index -1 gives 0, the same answer as Cancel.
    return chosen < 0 ? 0 : chosen + 1;
}
