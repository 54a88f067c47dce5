/*
 * Opens file dialogs with QFileDialog, starting in the default directory; a cancelled dialog
 * yields an empty name.
 */
#include "WidgetFileDialogs.h"

#include <QFileDialog>

QString WidgetFileDialogs::saveFileName(QWidget* parent, const QString& caption,
                                        const QString& filter, const QString& defaultSuffix)
{
    // A dialog object rather than the static helper, so that the default suffix can be set before
    // it runs.
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    // Rejection or an empty selection both come back as the empty name.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().constFirst();
}

QString WidgetFileDialogs::openFileName(QWidget* parent, const QString& caption,
                                        const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
