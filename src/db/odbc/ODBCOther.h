#pragma once
// Any other failing return code, and the layer's own failures (a missing
// Henv or Hdbc link, long data in a multi-row rowset, memory for long data).
#include "ODBCException.h"

class ODBCOther : public ODBCException {
public:
    using ODBCException::ODBCException;
};
