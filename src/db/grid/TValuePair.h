#pragma once
// A shown choice (a display text or a picture name) and the value stored for it.
#include <QList>
#include <QString>

struct TValuePair {
    QString Display;
    QString Value;

    // The first pair whose value matches v (TValueMatch), else the first pair
    // with an empty value, else -1.
    static int indexOf(const QList<TValuePair>& pairs, const QString& v);
};
