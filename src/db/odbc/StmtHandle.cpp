/*
 * Owns one statement handle: a move hands it over and empties the source, alloc replaces it, and
 * reset drops it with SQL_DROP; resetStatement closes, unbinds and clears parameters without
 * freeing.
 */
#include "StmtHandle.h"

#include <utility>

StmtHandle::StmtHandle(StmtHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, SQLHSTMT(SQL_NULL_HSTMT))) {}

StmtHandle& StmtHandle::operator=(StmtHandle&& other) noexcept
{
    // A self-move keeps the handle; otherwise the old one is dropped before taking the other's.
    if (this != &other) {
        reset();
        m_handle = std::exchange(other.m_handle, SQLHSTMT(SQL_NULL_HSTMT));
    }
    return *this;
}

SQLRETURN StmtHandle::alloc(SQLHDBC dbc)
{
    reset();
    SQLHSTMT st = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocStmt(dbc, &st);
    if (SQL_SUCCEEDED(rc)) m_handle = st;
    return rc;
}

void StmtHandle::reset()
{
    if (m_handle) SQLFreeStmt(m_handle, SQL_DROP);
    m_handle = SQL_NULL_HSTMT;
}

void StmtHandle::resetStatement(SQLHSTMT st)
{
    SQLFreeStmt(st, SQL_CLOSE);
    SQLFreeStmt(st, SQL_UNBIND);
    SQLFreeStmt(st, SQL_RESET_PARAMS);
}
