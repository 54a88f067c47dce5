#pragma once
// The console's message and input boxes, on QMessageBox and QInputDialog.
#include "Dialogs.h"

class WidgetDialogs : public Dialogs {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                   Buttons buttons) override;
    bool inputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                    QString& value, bool password) override;
};
