#pragma once
// A group of radio buttons, one per pair, whose selection stands for a stored
// value; nothing is selected for a value that matches no pair.
#include "TOEChoiceControl.h"

#include <QGroupBox>

class QButtonGroup;
class QVBoxLayout;

class TOERadioGroup : public QGroupBox, public TOEChoiceControl {
    Q_OBJECT
public:
    explicit TOERadioGroup(QWidget* parent = nullptr);

    int ItemIndex() const;
    void setItemIndex(int i);  // -1: none
    QString Value() const override;
    void setValue(const QString& v) override;

protected:
    void showItems() override;  // one button per pair, none selected

private:
    QButtonGroup* m_group;
    QVBoxLayout* m_layout;
};
