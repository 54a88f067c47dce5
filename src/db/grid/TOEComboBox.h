#pragma once
// A combo box whose items stand for stored values. Its value is the stored
// value of the selected item, or the edit text when none is selected.
#include "TOEChoiceControl.h"

#include <QComboBox>

class TOEComboBox : public QComboBox, public TOEChoiceControl {
    Q_OBJECT
public:
    explicit TOEComboBox(QWidget* parent = nullptr);

    QString Value() const override;
    void setValue(const QString& v) override;

protected:
    void showItems() override;

private:
    QString m_text;  // shown for a value that matches no item
};
