#include "THbase.h"

#include "TODBCError.h"

THbase::THbase(QObject* owner) : QObject(owner) {}

SQLRETURN THbase::Checked(SQLRETURN rc, const QString& context)
{
    m_retCode = rc;
    if (SQL_SUCCEEDED(rc)) return rc;
    if (TODBCError* e = Error()) e->Check(this, rc, context);
    TODBCError::Raise(rc);
}
