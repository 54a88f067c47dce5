/*
 * Fills the combo box with the display texts of its pairs and maps between the selected item and
 * the stored value.
 */
#include "TOEComboBox.h"

#include <QLineEdit>

TOEComboBox::TOEComboBox(QWidget* parent) : QComboBox(parent) {}

void TOEComboBox::showItems()
{
    clear();
    for (const TValuePair& p : m_values.Items) addItem(p.Display);
    // After a refill no item is selected.
    setCurrentIndex(-1);
}

QString TOEComboBox::Value() const
{
    const int i = currentIndex();
    if (i >= 0 && i < m_values.Items.size()) return m_values.Items.at(i).Value;
    // With no item selected, an editable box gives its edit text and a non-editable one the
    // unmatched value kept by setValue.
    return isEditable() ? currentText() : m_text;
}

void TOEComboBox::setValue(const QString& v)
{
    const int i = m_values.find(v);
    setCurrentIndex(i);
    m_text = i < 0 ? v : QString();
    if (i < 0 && isEditable()) setEditText(v);
}
