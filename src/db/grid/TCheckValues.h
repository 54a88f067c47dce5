#pragma once
// The value map of a check box (and of a grid's check box column).
#include <QString>

struct TCheckValues {
    QString CheckedValue;
    QString UncheckedValue = QStringLiteral("0");

    enum State { Unchecked = 0, Checked = 1, Grayed = 2 };
    // The state a value shows and the value the box then holds: a match takes
    // the mapped value; otherwise the state of an empty mapped value (checked
    // first) keeps v; otherwise grayed with v.
    State stateFor(const QString& v, QString& value) const;
};
