/*
 * Finds the pair a stored value selects; a pair with an empty value catches values no other pair
 * matches.
 */
#include "TValuePair.h"

#include "TValueMatch.h"

int TValuePair::indexOf(const QList<TValuePair>& pairs, const QString& v)
{
    for (int i = 0; i < pairs.size(); ++i)
        if (TValueMatch::matches(pairs.at(i).Value, v)) return i;
    for (int i = 0; i < pairs.size(); ++i)
        if (pairs.at(i).Value.isEmpty()) return i;
    return -1;
}
