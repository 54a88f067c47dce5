#pragma once
// An ODBC connection handle owned by one object: disconnected (when it
// connected) and freed when the owner goes or lets it go, so it can be
// neither leaked nor freed twice.
#include <QByteArray>

#include <sql.h>

class DbcHandle {
public:
    DbcHandle() = default;
    ~DbcHandle() { reset(); }
    DbcHandle(const DbcHandle&) = delete;
    DbcHandle& operator=(const DbcHandle&) = delete;

    operator SQLHDBC() const { return m_handle; }
    // SQLAllocConnect on env in place of the handle held; kept only on success.
    SQLRETURN alloc(SQLHENV env);
    // SQLDriverConnect with the connection string, without prompting.
    SQLRETURN driverConnect(const QByteArray& connection);
    // Disconnects and frees the handle held, if any.
    void reset();

private:
    SQLHDBC m_handle = SQL_NULL_HDBC;
    bool m_connected = false;
};
