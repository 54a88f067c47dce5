/*
 * Builds one radio button per value pair and maps between the checked button, its pair index and
 * that pair's stored value; button ids equal pair indexes, so the checked id is the index.
 */
#include "TOERadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TOERadioGroup::TOERadioGroup(QWidget* parent) : QGroupBox(parent)
{
    m_group = new QButtonGroup(this);
    m_layout = new QVBoxLayout(this);
}

void TOERadioGroup::showItems()
{
    // Old buttons are removed and deleted first, so showing the pairs again does not add a second
    // set.
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < m_values.Items.size(); ++i) {
        auto* b = new QRadioButton(m_values.Items.at(i).Display, this);
        m_group->addButton(b, i);
        m_layout->addWidget(b);
    }
}

int TOERadioGroup::ItemIndex() const { return m_group->checkedId(); }

void TOERadioGroup::setItemIndex(int i)
{
    // An index with no button, such as -1, falls through to clearing the selection.
    if (QAbstractButton* b = m_group->button(i)) {
        b->setChecked(true);
        return;
    }
    // Clearing an exclusive group needs exclusivity off for a moment.
    if (QAbstractButton* cur = m_group->checkedButton()) {
        m_group->setExclusive(false);
        cur->setChecked(false);
        m_group->setExclusive(true);
    }
}

QString TOERadioGroup::Value() const
{
    const int i = ItemIndex();
    // No selection, or an id past the pairs, gives an empty value.
    return i >= 0 && i < m_values.Items.size() ? m_values.Items.at(i).Value : QString();
}

void TOERadioGroup::setValue(const QString& v) { setItemIndex(m_values.find(v)); }
