#pragma once
// The data sources the ODBC driver manager knows (user and system), by name.
#include <QStringList>

class THenv;

class TDataSourceNames {
public:
    // Every name SQLDataSources gives on henv, in the driver manager's order.
    // Raises EODBCNoHenv without an environment.
    static QStringList List(THenv* henv);
    // The same, sorted by name without regard to letter case (the order the
    // drop-down list shows).
    static QStringList Sorted(THenv* henv);
};
