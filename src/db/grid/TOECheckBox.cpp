#include "TOECheckBox.h"


TOECheckBox::TOECheckBox(QWidget* parent) : QCheckBox(parent) { setTristate(true); }

QString TOECheckBox::valueOfState(Qt::CheckState s) const
{
    if (s == Qt::Checked) return m_values.CheckedValue;
    if (s == Qt::Unchecked) return m_values.UncheckedValue;
    return {};
}

void TOECheckBox::setValue(const QString& v)
{
    QString value;
    static const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    const Qt::CheckState s = states[m_values.stateFor(v, value)];
    m_valueSet = true;
    if (s != checkState()) {
        // The state change notifies like a click, and the click takes the value
        // of the new state.
        setCheckState(s);
        m_value = valueOfState(s);
        emit clickNotified();
        emit clickNotified();
    } else {
        m_value = value;
        emit clickNotified();
    }
}

void TOECheckBox::nextCheckState()
{
    if (!Editable()) return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Before any value was set the first click leaves the value alone.
    if (m_valueSet) m_value = valueOfState(checkState());
    m_valueSet = true;
    emit clickNotified();
}
