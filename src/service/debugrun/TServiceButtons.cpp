/*
 * Runs a settings window's service actions through TWaitCommand and writes the returned state name
 * into the status label. Both do nothing when the service has no manager.
 */
#include "TServiceButtons.h"

#include "TDebugRunWindow.h"
#include "TWaitCommand.h"

#include <QLabel>
#include <QWidget>

void TServiceButtons::Run(QWidget* window, QLabel* status, TSettingsService& service, Action action)
{
    if (!service.Manager()) return;
    TWaitCommand::run(window, [&] { status->setText((service.*action)()); });
}

void TServiceButtons::StartDebug(QWidget* window, QLabel* status, TSettingsService& service)
{
    if (!service.Manager()) return;
    TWaitCommand::run(window, [&] { status->setText(TDebugRunWindow::StartFor(window->parentWidget(), service)); });
}
