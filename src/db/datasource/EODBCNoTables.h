#pragma once
// The catalogue call listing a data source's tables failed; the driver's
// diagnostic stays readable on the environment's Error.
#include "ODBCError.h"

class EODBCNoTables : public ODBCError {
public:
    EODBCNoTables() : ODBCError(QStringLiteral("Unable to determine table names")) {}
};
