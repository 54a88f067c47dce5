#pragma once
// A check box whose state maps to a stored value: CheckedValue for checked,
// UncheckedValue for unchecked, anything else grayed (or, when one of the two
// is empty, the state of the empty one). A click toggles it only when Editable.
#include "TCheckValues.h"
#include "TOEDataControl.h"

#include <QCheckBox>

class TOECheckBox : public QCheckBox, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOECheckBox(QWidget* parent = nullptr);

    TCheckValues& Values() { return m_values; }
    void setValues(const TCheckValues& v) { m_values = v; }

    QString Value() const { return m_value; }
    void setValue(const QString& v);

    QString columnValue() const override { return m_value; }
    void setColumnValue(const QString& t) override { setValue(t); }

signals:
    // The box's click notification: twice when setting a value changed the
    // state, once when it did not, once per user click.
    void clickNotified();

protected:
    void nextCheckState() override;

private:
    QString valueOfState(Qt::CheckState s) const;

    TCheckValues m_values;
    QString m_value;
    bool m_valueSet = false;
};
