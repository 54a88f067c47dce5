#pragma once
// The one rule by which grids and value-mapped controls compare a stored value
// with a mapped one.
#include <QString>

class TValueMatch {
public:
    // Numbers match by value ("1" and "1.0", " 1.00000000000000E+0000" and "1");
    // other texts match ignoring trailing blanks and letter case.
    static bool matches(const QString& a, const QString& b);
    static QString trimRight(const QString& s);
};
