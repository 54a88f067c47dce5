#include "THenv.h"

#include "TErrorDisplay.h"

THenv::THenv(QObject* owner) : THbase(owner), m_error(std::make_unique<TODBCError>())
{
    if (FirstSibling<THenv>()) TErrorDisplay::warning(QStringLiteral("You only need one environment class."));
    SQLHENV h = SQL_NULL_HENV;
    const SQLRETURN rc = SQLAllocEnv(&h);
    m_active = SQL_SUCCEEDED(rc);
    if (m_active) m_handle = h;
    Checked(rc);
}

THenv::~THenv()
{
    try {
        Release();
    } catch (...) {
        // Destruction goes on; the driver manager frees what remains with the environment.
    }
    if (m_active) SQLFreeEnv(m_handle);
    m_active = false;
    m_handle = SQL_NULL_HENV;
}

bool THenv::Release()
{
    const QList<THbase*> items = m_children.Items();
    for (THbase* c : items) {
        c->Release();
        m_children.Remove(c);  // released connections drop out themselves; this is a safeguard
    }
    return m_children.Count() == 0;
}

void THenv::RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const
{
    henv = m_handle;
    hdbc = SQL_NULL_HDBC;
    hstmt = SQL_NULL_HSTMT;
}
