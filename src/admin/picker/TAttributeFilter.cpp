/*
 * Keeps the filter's entry values with parallel check flags, and turns the checks into the clause
 * and the saved Items text.
 */
#include "TAttributeFilter.h"

#include "RadiusSchema.h"

void TAttributeFilter::setItems(const QList<int>& values)
{
    m_values = values;
    m_checked = QList<bool>(values.size(), false);
}

QString TAttributeFilter::clause() const
{
    bool hideAscend = false;
    QList<int> vendors;
    for (int i = 0; i < count(); ++i) {
        if (!m_checked.at(i)) continue;
        // For example, values {-1, 3, 7} with entries 0 and 2 checked give hideAscend true and
        // vendors {7}.
        if (m_values.at(i) == AscendItem)
            hideAscend = true;
        else
            vendors << m_values.at(i);
    }
    // The extensions entry comes first in the menu, so its condition does too.
    return RadiusSchema::pickerFilterClause(hideAscend, vendors);
}

QString TAttributeFilter::itemsText() const
{
    QString text;
    for (int i = 0; i < count(); ++i)
        if (m_checked.at(i)) text += QString::number(i) + QLatin1Char(' ');
    return text;
}

void TAttributeFilter::restore(const QString& itemsText)
{
    // Every entry is reset from the text rather than added to. Indexes at or beyond count() in the
    // text are ignored.
    for (int i = 0; i < count(); ++i) m_checked[i] = itemsText.contains(QString::number(i) + QLatin1Char(' '));
}
