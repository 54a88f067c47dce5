#pragma once
// The handles allocated on an environment (its connections) or on a connection
// (its statements), most recently added first.
#include <QList>

class THbase;

class TChildren {
public:
    void Add(THbase* child);        // at the head; a child already listed is not added twice
    bool Remove(THbase* child);     // false when it was not listed
    bool Contains(THbase* child) const { return m_items.contains(child); }
    int Count() const { return int(m_items.size()); }
    THbase* Item(int i) const { return m_items.at(i); }
    QList<THbase*> Items() const { return m_items; }

private:
    QList<THbase*> m_items;
};
