#pragma once
// The four tabs of the log viewer: caption, log, grid, column titles, the
// ordering buttons and the grid column that holds each row's time.
#include "RadiusSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TOrderButtonSpec {
    QString name;     // the button's object name
    QString caption;
    QString column;   // ORDER BY column
};

struct TLogTabSpec {
    RadiusSchema::Log log;
    QString tabName;      // "ErrorTab", ...
    QString caption;      // "Error Log", ...
    QString gridName;     // "ErrorGrid", ...
    QStringList titles;   // visible column titles, after the hidden key column
    int timeColumn;       // grid column of the row's time, the hidden column counted as 0
    QList<TOrderButtonSpec> buttons;
};

class TLogTabs {
public:
    // Indexed by tab: error, request, accept, challenge.
    static const QList<TLogTabSpec>& all();
    static const TLogTabSpec& at(int index) { return all().at(index); }
    static QString question(int index);  // "Empty Request Log ?"
};
