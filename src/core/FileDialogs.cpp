#include "FileDialogs.h"

#include <QFileDialog>

namespace {
FileDialogs* g_override = nullptr;
}

FileDialogs& FileDialogs::instance()
{
    static WidgetFileDialogs real;
    return g_override ? *g_override : real;
}

void FileDialogs::setInstance(FileDialogs* d) { g_override = d; }

QString WidgetFileDialogs::saveFileName(QWidget* parent, const QString& caption,
                                        const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().constFirst();
}

QString WidgetFileDialogs::openFileName(QWidget* parent, const QString& caption,
                                        const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
