#pragma once
// The value map of a combo box or radio group: either pairs of display text
// and stored value (Static), or an SQL query whose first column gives both.
#include "TValuePair.h"

#include <QList>
#include <QString>

struct TComboValues {
    bool Static = true;
    QList<TValuePair> Items;
    QString Sql;

    int find(const QString& v) const { return TValuePair::indexOf(Items, v); }
};
using TRadioValues = TComboValues;

