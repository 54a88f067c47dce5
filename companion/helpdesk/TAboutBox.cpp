/*
 * Builds the modal About dialog: a read-only HTML view filled from aboutHtml and an OK button that
 * accepts. The only input is the build-time QRS_VERSION and the Qt version.
 */
#include "TAboutBox.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>

#ifndef QRS_VERSION
// Builds that do not pass QRS_VERSION still compile and show "unknown".
#define QRS_VERSION "unknown"
#endif

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(tr("About Quillmarsh RADIUS Server"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("AboutText"));
    // Links in the text open in the system's browser instead of replacing the shown page.
    text->setOpenExternalLinks(true);
    text->setHtml(aboutHtml());
    text->setMinimumSize(460, 300);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

QString TAboutBox::aboutHtml()
{
    // %1 is the console's build version. %2 is the Qt it was compiled against and %3 the Qt loaded
    // at run time, so the two differ when newer libraries are installed. arg is applied after tr,
    // so a translation must keep all three placeholders.
    return tr("<h2>Quillmarsh RADIUS Server</h2>"
              "<p>Administration console, version %1<br>"
              "Built with Qt %2, running on Qt %3.</p>"
              "<p>This console uses the following libraries, each under its own licence:</p>"
              "<ul>"
              "<li><b>Qt</b> (Core, Gui, Widgets, Print Support, Charts, Network): "
              "GNU Lesser General Public License version 3 (LGPLv3).</li>"
              "<li><b>unixODBC</b> driver manager: GNU Lesser General Public License (LGPL).</li>"
              "<li><b>SQLite ODBC driver</b>: BSD-style licence.</li>"
              "<li><b>psqlODBC</b>, the PostgreSQL ODBC driver: GNU Lesser General Public "
              "License (LGPL).</li>"
              "</ul>"
              "<p>The libraries are used unmodified, as installed by the operating system's "
              "packages; their sources are available from the distribution's archive.</p>")
        .arg(QStringLiteral(QRS_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}
