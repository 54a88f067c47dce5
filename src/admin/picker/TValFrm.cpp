/*
 * Builds the modal value dialog and runs it through GetValue. GetValue puts the type's hint after
 * the caption and centres the dialog on the primary screen. It then runs the dialog again until
 * Validate, which hands the check to TValueCheck, accepts the text, or until the administrator
 * declines to retry.
 */
#include "TValFrm.h"

#include "Dialogs.h"
#include "Help.h"
#include "TValueCheck.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Enter New Attribute Value ");
}

TValFrm::TValFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ValFrm"));
    setWindowTitle(QStringLiteral("Attribute Value"));
    // Dialog border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    Label1 = new QLabel(kCaption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnHelp = new QPushButton(QStringLiteral("&Help"), this);
    BitBtnHelp->setObjectName(QStringLiteral("BitBtnHelp"));
    // Not auto-default, so Enter presses OK rather than Help.
    BitBtnHelp->setAutoDefault(false);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { Help::instance().showContext(this, HelpContext); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ValueEdit);
    layout->addLayout(buttons);
    resize(380, 130);
}

bool TValFrm::Validate(const QString& value, const QString& type) { return TValueCheck::Validate(value, type); }

QString TValFrm::GetValue(const QString& type, QWidget* parent)
{
    TValFrm dlg(parent);
    dlg.Label1->setText(kCaption + QLatin1Char(' ') + TValueCheck::Hint(type));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dlg.move(screen->geometry().center() - dlg.rect().center());
    for (;;) {
        // Cleared on each round, so a retry starts from an empty box.
        dlg.ValueEdit->clear();
        dlg.exec();
        // The result of exec is not checked, so text left by pressing Escape is validated like
        // text confirmed with OK.
        const QString text = dlg.ValueEdit->text();
        if (Validate(text, type)) return text;
        // Any answer but Yes ends the loop with an empty string.
        if (Dialogs::instance().messageBox(parent, QStringLiteral("You entered an invalid Attribute value, try again?"),
                                           QGuiApplication::applicationDisplayName(), Dialogs::Information,
                                           Dialogs::YesNo) != Dialogs::Yes)
            return {};
    }
}
