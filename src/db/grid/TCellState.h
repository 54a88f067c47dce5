#pragma once
// What a picture, check box or combo cell holds besides its text, and the rule
// that sets it from a stored value.
#include "TColumn.h"

#include <QString>

enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

class TCellState {
public:
    int Index = -1;           // picture or combo: position in the column's pairs
    int State = cbUnchecked;  // check box
    QString Value;            // the stored value the cell stands for

    // Sets the state for value v by the column's kind (matching rule of
    // TValueMatch); text columns keep no state.
    void assign(const TColumn& col, const QString& v);
    // The text a combo cell shows: the display text of Index, else Value.
    QString comboText(const TColumn& col) const;
    // Check box toggle: unchecked <-> checked; a grayed cell does not change.
    bool toggle(const TColumn& col);
};
