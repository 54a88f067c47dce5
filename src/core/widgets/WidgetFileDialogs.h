#pragma once
// The console's open and save dialogs, on QFileDialog.
#include "FileDialogs.h"

class WidgetFileDialogs : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
};
