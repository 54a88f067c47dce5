#include "TOEComboBox.h"

#include <QLineEdit>

TOEComboBox::TOEComboBox(QWidget* parent) : QComboBox(parent) {}

void TOEComboBox::setValues(const TComboValues& v)
{
    m_values = v;
    clear();
    for (const TValuePair& p : m_values.Items) addItem(p.Display);
    setCurrentIndex(-1);
}

void TOEComboBox::setPairs(const QStringList& texts)
{
    TComboValues v = m_values;
    v.Items.clear();
    for (const QString& t : texts) v.Items.append({t, t});
    const bool wasStatic = m_values.Static;
    setValues(v);
    m_values.Static = wasStatic;
}

QString TOEComboBox::Value() const
{
    const int i = currentIndex();
    if (i >= 0 && i < m_values.Items.size()) return m_values.Items.at(i).Value;
    return isEditable() ? currentText() : m_text;
}

void TOEComboBox::setValue(const QString& v)
{
    const int i = m_values.find(v);
    setCurrentIndex(i);
    m_text = i < 0 ? v : QString();
    if (i < 0 && isEditable()) setEditText(v);
}
