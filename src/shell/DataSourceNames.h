#pragma once
// The data sources the console works on, as the data module loaded them; the
// main window reports them in its debug window at start-up.
#include <QString>

struct DataSourceNames {
    QString NameDS;     // data source of the logon-name table
    QString NameTable;  // the logon-name table
    QString NameCol;    // its logon-name column
    QString RADIUSDS;   // data source of the RADIUS database
    // What each data source points to (driver, file or host/port/database),
    // shown beside its name; empty leaves the name alone.
    QString NameDatabase;
    QString RADIUSDatabase;
};
