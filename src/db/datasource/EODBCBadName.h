#pragma once
// A table or column name from the settings that cannot name a database object.
#include "ODBCError.h"

class EODBCBadName : public ODBCError {
public:
    explicit EODBCBadName(const QString& msg) : ODBCError(msg) {}
};
