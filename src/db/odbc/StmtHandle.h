#pragma once
// An ODBC statement handle owned by one object: freed (SQL_DROP) when the
// owner goes or takes another, so it can be neither leaked nor freed twice.
#include <sql.h>

class StmtHandle {
public:
    StmtHandle() = default;
    ~StmtHandle() { reset(); }
    StmtHandle(StmtHandle&& other) noexcept;
    StmtHandle& operator=(StmtHandle&& other) noexcept;
    StmtHandle(const StmtHandle&) = delete;
    StmtHandle& operator=(const StmtHandle&) = delete;

    operator SQLHSTMT() const { return m_handle; }
    // SQLAllocStmt on dbc in place of the handle held; kept only on success.
    SQLRETURN alloc(SQLHDBC dbc);
    // Frees the handle held, if any.
    void reset();
    // The handle as new, still allocated: no cursor, columns or parameters.
    static void resetStatement(SQLHSTMT st);

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};
