#pragma once
// A combo box whose items stand for stored values. Its value is the stored
// value of the selected item, or the edit text when none is selected.
#include "TComboValues.h"
#include "TOEDataControl.h"

#include <QComboBox>

class TOEComboBox : public QComboBox, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOEComboBox(QWidget* parent = nullptr);

    const TComboValues& Values() const { return m_values; }
    // Replaces the item list by the display texts of the pairs.
    void setValues(const TComboValues& v);

    QString Value() const;
    void setValue(const QString& v);

    QString columnValue() const override { return Value(); }
    void setColumnValue(const QString& t) override { setValue(t); }
    QString pairsSql() const override { return m_values.Static ? QString() : m_values.Sql; }
    void setPairs(const QStringList& texts) override;

private:
    TComboValues m_values;
    QString m_text;  // shown for a value that matches no item
};
