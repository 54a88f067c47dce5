#pragma once
// The driver's first diagnostic record of a failing call.
#include <QString>

#include <sql.h>

struct ODBCDiagnostic {
    bool present = false;  // the driver gave one
    QString sqlState;
    SQLINTEGER nativeError = 0;
    QString text;
};
