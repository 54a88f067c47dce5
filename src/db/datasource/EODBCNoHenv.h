#pragma once
// A data source list was filled without an ODBC environment.
#include "ODBCError.h"

class EODBCNoHenv : public ODBCError {
public:
    EODBCNoHenv() : ODBCError(QStringLiteral("No ODBC Environment handle specified")) {}
};
