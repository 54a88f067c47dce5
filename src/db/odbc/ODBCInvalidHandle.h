#pragma once
// An ODBC call answered SQL_INVALID_HANDLE.
#include "ODBCException.h"

class ODBCInvalidHandle : public ODBCException {
public:
    using ODBCException::ODBCException;
};
