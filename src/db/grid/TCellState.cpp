/*
 * Sets the extra state of a picture, check box or combo cell from a stored value, by the column's
 * kind. It also gives the text a combo cell shows and the way a check box cell flips between its
 * two mapped values.
 */
#include "TCellState.h"

#include "TCheckValues.h"

void TCellState::assign(const TColumn& col, const QString& v)
{
    switch (col.Kind) {
    case ckPicture:
        // A match takes the pair's value; the pair with an empty value, or none, leaves it empty.
        Index = TValuePair::indexOf(col.Pictures, v);
        Value = Index >= 0 ? col.Pictures.at(Index).Value : QString();
        break;
    case ckCheckBox:
        // The returned state numbers equal cbUnchecked, cbChecked and cbGrayed, and stateFor also
        // writes Value. Example: checked "Y", unchecked "N", v "Y" gives Checked with Value "Y".
        State = TCheckValues{col.CheckedValue, col.UncheckedValue}.stateFor(v, Value);
        break;
    case ckComboBox:
        Index = TValuePair::indexOf(col.Items, v);
        // A free text column keeps an unknown value as Value with Index -1, so comboText shows it
        // as given; otherwise the value is dropped.
        if (Index >= 0)
            Value = col.Items.at(Index).Value;
        else
            Value = col.FreeText ? v : QString();
        break;
    default:
        break;
    }
}

QString TCellState::comboText(const TColumn& col) const
{
    // An Index outside Items, such as -1 for free text, falls back to Value.
    if (Index >= 0 && Index < col.Items.size()) return col.Items.at(Index).Display;
    return Value;
}

bool TCellState::toggle(const TColumn& col)
{
    if (State == cbUnchecked) {
        State = cbChecked;
        Value = col.CheckedValue;
        return true;
    }
    if (State == cbChecked) {
        State = cbUnchecked;
        Value = col.UncheckedValue;
        return true;
    }
    // A grayed cell reports false, so callers mark nothing as changed.
    return false;
}
