/*
 * Allocates, connects and releases the one connection handle a DbcHandle holds; m_connected
 * records whether SQLDriverConnect succeeded, so reset disconnects only a connected handle before
 * freeing it.
 */
#include "DbcHandle.h"

#include <sqlext.h>

SQLRETURN DbcHandle::alloc(SQLHENV env)
{
    // Any handle already held is released first, so a failed allocation leaves none.
    reset();
    SQLHDBC dbc = SQL_NULL_HDBC;
    const SQLRETURN rc = SQLAllocConnect(env, &dbc);
    if (SQL_SUCCEEDED(rc)) m_handle = dbc;
    return rc;
}

SQLRETURN DbcHandle::driverConnect(const QByteArray& connection)
{
    auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.constData()));
    const SQLRETURN rc = SQLDriverConnect(m_handle, nullptr, text, SQLSMALLINT(connection.size()), nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    m_connected = SQL_SUCCEEDED(rc);
    return rc;
}

void DbcHandle::reset()
{
    if (!m_handle) return;
    if (m_connected) SQLDisconnect(m_handle);
    SQLFreeConnect(m_handle);
    m_handle = SQL_NULL_HDBC;
    m_connected = false;
}
