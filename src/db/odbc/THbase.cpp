/*
 * Stores each ODBC return code; a failure goes first to the environment's Check, then to RaiseFor
 * with the handles the subclass records.
 */
#include "THbase.h"

#include "TODBCError.h"

THbase::THbase(QObject* owner) : QObject(owner) {}

SQLRETURN THbase::Checked(SQLRETURN rc, const QString& context)
{
    m_retCode = rc;
    if (SQL_SUCCEEDED(rc)) return rc;
    if (TODBCError* e = Error()) e->Check(this, rc, context);
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    RecordHandles(henv, hdbc, hstmt);
    TODBCError::RaiseFor(henv, hdbc, hstmt, rc, context);
}
