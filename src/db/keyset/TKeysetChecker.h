#pragma once
// How the parts of the keyed statement report a failing ODBC call: raised with
// the driver's diagnostic, the failing handles recorded on the environment's
// error object, as every statement of the layer does.
#include <sql.h>

class TKeysetChecker {
public:
    virtual ~TKeysetChecker() = default;
    // Raises for a return code that is not a success.
    virtual void check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st) = 0;
    // dbc is about to be freed: it is no longer recorded as the failing handle.
    virtual void forget(SQLHDBC dbc) = 0;
};
