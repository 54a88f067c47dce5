/*
 * Keeps child handles without duplicates, newest first.
 */
#include "TChildren.h"

void TChildren::Add(THbase* child)
{
    if (child && !m_items.contains(child)) m_items.prepend(child);
}

bool TChildren::Remove(THbase* child) { return m_items.removeOne(child); }
