#pragma once
// A group of radio buttons, one per pair, whose selection stands for a stored
// value; nothing is selected for a value that matches no pair.
#include "TComboValues.h"
#include "TOEDataControl.h"

#include <QGroupBox>

class QButtonGroup;
class QVBoxLayout;

class TOERadioGroup : public QGroupBox, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOERadioGroup(QWidget* parent = nullptr);

    const TRadioValues& Values() const { return m_values; }
    void setValues(const TRadioValues& v);  // one button per pair, none selected

    int ItemIndex() const;
    void setItemIndex(int i);  // -1: none
    QString Value() const;
    void setValue(const QString& v);

    QString columnValue() const override { return Value(); }
    void setColumnValue(const QString& t) override { setValue(t); }
    QString pairsSql() const override { return m_values.Static ? QString() : m_values.Sql; }
    void setPairs(const QStringList& texts) override;

private:
    TRadioValues m_values;
    QButtonGroup* m_group;
    QVBoxLayout* m_layout;
};
