/*
 * Stores the choice pairs and has the concrete control show them again through showItems().
 */
#include "TOEChoiceControl.h"

void TOEChoiceControl::setValues(const TComboValues& v)
{
    m_values = v;
    showItems();
}

void TOEChoiceControl::setPairs(const QStringList& texts)
{
    m_values.Items.clear();
    for (const QString& t : texts) m_values.Items.append({t, t});
    showItems();
}
