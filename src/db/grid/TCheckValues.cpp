/*
 * Maps a value to a check box state: the checked mapping is tried first, then the unchecked one,
 * then the fallbacks.
 */
#include "TCheckValues.h"

#include "TValueMatch.h"

TCheckValues::State TCheckValues::stateFor(const QString& v, QString& value) const
{
    if (TValueMatch::matches(v, CheckedValue)) {
        value = CheckedValue;
        return Checked;
    }
    if (TValueMatch::matches(v, UncheckedValue)) {
        value = UncheckedValue;
        return Unchecked;
    }
    value = v;
    // Example: CheckedValue empty and no match for v "abc" gives Checked, holding "abc".
    if (CheckedValue.isEmpty()) return Checked;
    if (UncheckedValue.isEmpty()) return Unchecked;
    return Grayed;
}
