#pragma once
// The picker's "Filter Out" choices and what they make: the WHERE clause that
// hides the checked entries, and the "Items" text kept between sessions.
// Entry 0 hides the Ascend extensions (value -1); each later entry a vendor
// (its VendorID).
#include <QList>
#include <QString>

class TAttributeFilter {
public:
    static constexpr int AscendItem = -1;

    // Entry values in menu order; every entry starts unchecked.
    void setItems(const QList<int>& values);
    int count() const { return int(m_values.size()); }
    int value(int index) const { return m_values.at(index); }
    bool isChecked(int index) const { return m_checked.at(index); }
    void setChecked(int index, bool on) { m_checked[index] = on; }
    void toggle(int index) { m_checked[index] = !m_checked[index]; }

    // The clause for the checked entries, rebuilt from them (never from a
    // stored text, so nothing read back can reach the statement): empty, or
    // "WHERE " followed by the conditions joined with " AND ".
    QString clause() const;
    // The indexes of the checked entries, each as decimal text and one blank.
    QString itemsText() const;
    // Checks entry i when i in decimal followed by one blank occurs anywhere
    // in the text (so "11 " also checks entry 1, as it always has).
    void restore(const QString& itemsText);

private:
    QList<int> m_values;
    QList<bool> m_checked;
};
