/*
 * Manages one ODBC connection handle, listed among its environment's children, and the statements
 * allocated on it. Alloc takes the handle from the environment, lists itself there and applies the
 * isolation level. Connect connects with the stored data source, user and password, and allocates
 * first when needed. Disconnect and Release work from the bottom up: statements are released
 * before the connection disconnects, and the connection disconnects before its handle is freed and
 * it leaves the environment's list. Each driver call goes through Checked after the state flags
 * have been updated.
 */
#include "THdbc.h"

#include "ODBCOther.h"
#include "TDataSourceConfig.h"
#include "THenv.h"

// Henv is looked up once, at construction; an environment added to the owner later is not seen.
THdbc::THdbc(QObject* owner) : THbase(owner), m_henv(FirstSibling<THenv>()) {}

THdbc::~THdbc()
{
    try {
        Release();
    } catch (...) {
    }
}

void THdbc::SetHenv(THenv* henv)
{
    if (henv == m_henv) return;
    // An allocated handle belongs to the old environment, so it is released before the pointer
    // changes.
    if (m_active) Release();
    m_henv = henv;
}

void THdbc::SetIsolationLevel(SQLUINTEGER level)
{
    m_isolationLevel = level;
    if (m_active) Checked(SQLSetConnectOption(m_handle, SQL_TXN_ISOLATION, level));
}

TODBCError* THdbc::Error() const { return m_henv ? m_henv->Error() : nullptr; }

void THdbc::RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const
{
    henv = m_henv ? m_henv->Handle() : SQL_NULL_HENV;
    hdbc = m_handle;
    hstmt = SQL_NULL_HSTMT;
}

const THdbc::RowKey* THdbc::CachedRowKey(const QString& table) const
{
    const auto it = m_rowKeys.constFind(table);
    return it == m_rowKeys.constEnd() ? nullptr : &*it;
}

void THdbc::Alloc()
{
    if (!m_henv) throw ODBCOther(QStringLiteral("Property Henv of ") + objectName() + " not set.");
    SQLHDBC h = SQL_NULL_HDBC;
    const SQLRETURN rc = SQLAllocConnect(m_henv->Handle(), &h);
    m_active = SQL_SUCCEEDED(rc);
    // Listed only once allocated, so a failed allocation leaves nothing to release.
    if (m_active) {
        m_handle = h;
        m_henv->Children().Add(this);
    }
    Checked(rc);
    // Before SQLConnect: the driver manager passes it on when the driver is loaded.
    Checked(SQLSetConnectOption(m_handle, SQL_TXN_ISOLATION, m_isolationLevel));
}

SQLHDBC THdbc::Handle()
{
    if (!m_active) Alloc();
    return m_handle;
}

bool THdbc::Connect()
{
    if (!m_active) Alloc();
    if (!m_connected) {
        const QByteArray dsn = m_dataSource.toUtf8();
        const QByteArray uid = m_userName.toUtf8();
        const QByteArray pwd = m_password.toUtf8();
        const SQLRETURN rc = SQLConnect(
            m_handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.constData())), SQLSMALLINT(dsn.size()),
            reinterpret_cast<SQLCHAR*>(const_cast<char*>(uid.constData())), SQLSMALLINT(uid.size()),
            reinterpret_cast<SQLCHAR*>(const_cast<char*>(pwd.constData())), SQLSMALLINT(pwd.size()));
        // m_connected is set before Checked, so a reported failure still leaves the flag matching
        // the driver's state.
        m_connected = SQL_SUCCEEDED(rc);
        // The driver's "connect failed" alone does not say which database was tried.
        Checked(rc, m_connected ? QString() : TDataSourceConfig::Describe(m_dataSource));
    }
    return m_connected;
}

void THdbc::ReleaseStatements()
{
    // Copied first because Remove changes the list while it is walked.
    const QList<THbase*> items = m_children.Items();
    for (THbase* s : items) {
        s->Release();
        m_children.Remove(s);
    }
}

bool THdbc::Disconnect()
{
    if (m_connected) {
        ReleaseStatements();
        m_rowKeys.clear();
        const SQLRETURN rc = SQLDisconnect(m_handle);
        // A failed disconnect leaves m_connected true, so Disconnect can be called again.
        m_connected = !SQL_SUCCEEDED(rc);
        Checked(rc);
    }
    return !m_connected;
}

bool THdbc::Release()
{
    if (m_active) {
        ReleaseStatements();
        if (m_connected) Disconnect();
        if (m_henv) m_henv->Children().Remove(this);
        const SQLRETURN rc = SQLFreeConnect(m_handle);
        m_active = !SQL_SUCCEEDED(rc);
        if (!m_active) m_handle = SQL_NULL_HDBC;
        Checked(rc);
    }
    return !m_active;
}
