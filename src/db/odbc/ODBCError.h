#pragma once
// A failing ODBC call (SQL_ERROR), with the driver's diagnostic; also read
// with TODBCError::GetError on the environment's Error.
#include "ODBCException.h"

class ODBCError : public ODBCException {
public:
    using ODBCException::ODBCException;
};
