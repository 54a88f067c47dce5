/*
 * Keeps each parameter's binding as recorded, copies the bound values in keep(), and binds them to
 * side statements in bind(). The calls go in order: record for each binding, keep at execution,
 * then bind for each statement run beside it. A parameter left uncopied is bound to the caller's
 * own buffer and length.
 */
#include "TKeysetParams.h"

#include "TKeysetChecker.h"

#include <sqlext.h>

#include <algorithm>

namespace {
// Bytes of one value of a fixed-size buffer type; 0 for text and binary.
int fixedBytes(SQLSMALLINT ctype)
{
    switch (ctype) {
    case SQL_C_BIT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_TINYINT: return 1;
    case SQL_C_SSHORT: case SQL_C_USHORT: case SQL_C_SHORT: return 2;
    case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_LONG: case SQL_C_FLOAT: return 4;
    case SQL_C_DOUBLE: case SQL_C_SBIGINT: case SQL_C_UBIGINT: return 8;
    case SQL_C_DATE: case SQL_C_TYPE_DATE: return int(sizeof(DATE_STRUCT));
    case SQL_C_TIME: case SQL_C_TYPE_TIME: return int(sizeof(TIME_STRUCT));
    case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return int(sizeof(TIMESTAMP_STRUCT));
    default: return 0;
    }
}
}  // namespace

void TKeysetParams::record(ParamBinding& bound)
{
    Param p;
    p.no = bound.ParamNo;
    p.ctype = bound.CType;
    p.sqlType = bound.SqlType;
    p.scale = bound.Scale;
    p.precision = bound.Precision;
    p.data = bound.Data;
    p.bufLen = bound.BufferLength;
    // This points into the caller's record; keep reads it again, and bind passes it on for values
    // not copied.
    p.liveLength = &bound.Length;
    // An earlier binding of the same number is dropped, so each number appears once, and the new
    // binding goes last.
    m_params.erase(std::remove_if(m_params.begin(), m_params.end(), [&](const Param& q) { return q.no == p.no; }),
                   m_params.end());
    m_params.append(p);
}

void TKeysetParams::keep()
{
    for (Param& p : m_params) {
        const SQLLEN len = *p.liveLength;
        p.copied = false;
        // Values sent at execution and bindings with no data pointer are not copied, so bind
        // passes the caller's buffer and length as bound.
        if (!p.data || len <= SQL_LEN_DATA_AT_EXEC_OFFSET) continue;  // sent at execution: as bound
        const char* d = static_cast<const char*>(p.data);
        // Bytes to copy: a fixed type's size; for text its length plus a terminator (so "abc" with
        // SQL_NTS copies 4); for other variable types the given length; a null takes at least 1.
        qsizetype n = fixedBytes(p.ctype);
        if (len == SQL_NULL_DATA) n = std::max<qsizetype>(n, 1);
        else if (p.ctype == SQL_C_CHAR) n = (len == SQL_NTS ? qsizetype(qstrlen(d)) : qsizetype(len)) + 1;
        else if (n == 0) n = std::max<qsizetype>(len, 1);
        p.value = QByteArray(d, n);
        // The last byte becomes a terminator, so the copy ends even when the caller's text had
        // none within its length.
        if (p.ctype == SQL_C_CHAR) p.value.back() = '\0';
        // The caller's length goes with the copy, so SQL_NTS and SQL_NULL_DATA keep their meaning.
        p.length = len;
        p.copied = true;
    }
}

void TKeysetParams::bind(SQLHSTMT st, TKeysetChecker& checker)
{
    for (Param& p : m_params) {
        // A copied value binds its own bytes and length, so later changes to the caller's buffers
        // do not reach st.
        if (p.copied)
            checker.check(SQLBindParameter(st, p.no, SQL_PARAM_INPUT, p.ctype, p.sqlType, p.precision, p.scale,
                                           p.value.data(), SQLLEN(p.value.size()), &p.length),
                          SQL_NULL_HDBC, st);
        else
            checker.check(SQLBindParameter(st, p.no, SQL_PARAM_INPUT, p.ctype, p.sqlType, p.precision, p.scale,
                                           p.data, p.bufLen, p.liveLength),
                          SQL_NULL_HDBC, st);
    }
}

int TKeysetParams::firstFree() const
{
    int no = 1;
    // The result is one past the highest number bound, or 1 when none are bound; numbers 1 and 3
    // give 4.
    for (const Param& p : m_params) no = std::max<int>(no, p.no + 1);
    return no;
}
