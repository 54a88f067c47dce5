/*
 * Builds the modal technical-support dialog: fixed HTML guidance in a read-only view and a single
 * Close button. It keeps no state; the caller shows it with exec and it closes itself.
 */
#include "TSupportBox.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

TSupportBox::TSupportBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSupportBox"));
    setWindowTitle(tr("Obtaining Technical Support"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("SupportText"));
    text->setOpenExternalLinks(true);
    // The whole text goes through tr, so a translation replaces it as one piece, including the
    // menu paths written inside it.
    text->setHtml(tr(
        "<h3>Quillmarsh RADIUS Server support</h3>"
        "<p>Before you contact support, please collect:</p>"
        "<ul>"
        "<li>the console's debug window, saved with <b>File | Save Debug Window to File</b>;</li>"
        "<li>the state of both services as the main window shows it;</li>"
        "<li>the recent entries of the error log (<b>View | Log Databases</b>);</li>"
        "<li>the data source names printed in the debug window at start-up.</li>"
        "</ul>"
        "<p>Most questions are answered in the help: press <b>F1</b> in the console, "
        "or use <b>Help | Search For Topic</b>.</p>"
        "<p>For further help, contact the administrator or supplier of your "
        "Quillmarsh RADIUS Server installation and quote the version shown in "
        "<b>Help | About</b>.</p>"));
    text->setMinimumSize(440, 260);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close carries the reject role, so the dialog ends through reject and exec returns Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
