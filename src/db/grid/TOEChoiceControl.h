#pragma once
// A value-mapped control that offers a list of choices (combo box, radio
// group): its pairs of display text and stored value, given or read with SQL.
#include "TComboValues.h"
#include "TOEDataControl.h"

class TOEChoiceControl : public TOEDataControl {
public:
    const TComboValues& Values() const { return m_values; }
    // Replaces the shown choices by the display texts of the pairs.
    void setValues(const TComboValues& v);

    virtual QString Value() const = 0;
    virtual void setValue(const QString& v) = 0;

    QString columnValue() const override { return Value(); }
    void setColumnValue(const QString& t) override { setValue(t); }
    QString pairsSql() const override { return m_values.Static ? QString() : m_values.Sql; }
    // Pairs read with SQL: each text is both shown and stored; nothing selected.
    void setPairs(const QStringList& texts) override;

protected:
    virtual void showItems() = 0;
    TComboValues m_values;
};
