#pragma once
// One bound parameter. Data is the caller's buffer, which must stay valid and
// hold the current value whenever the statement executes. Length is the
// length/indicator the driver reads at execution (SQL_NTS, SQL_NULL_DATA, a
// byte count, or SQL_LEN_DATA_AT_EXEC(n) for data sent at execution).
#include <sql.h>

struct ParamBinding {
    SQLUSMALLINT ParamNo = 0;
    SQLSMALLINT CType = 0;
    void* Data = nullptr;
    SQLLEN Length = 0;
    // What the parameter was bound with, for statements that bind the same buffer elsewhere.
    SQLSMALLINT SqlType = 0;
    SQLULEN Precision = 0;
    SQLSMALLINT Scale = 0;
    SQLLEN BufferLength = 0;
};
