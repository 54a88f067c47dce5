/*
 * Runs one ODBC transaction on a THdbc: the constructor switches autocommit off, and Commit or
 * Rollback switches it back on. m_open records whether the transaction is still running. Because
 * of it, each way of ending takes effect once, and the destructor rolls back only a transaction
 * still open.
 */
#include "TDbcTransaction.h"

#include "ODBCOther.h"
#include "THdbc.h"
#include "THenv.h"
#include "TODBCError.h"

#include <sqlext.h>

namespace {
// With a valid connection handle, SQLTransact acts on that connection; SQL_NULL_HENV is passed
// when there is no environment object.
SQLHENV envHandle(THdbc* hdbc) { return hdbc->Henv() ? hdbc->Henv()->Handle() : SQL_NULL_HENV; }
}  // namespace

TDbcTransaction::TDbcTransaction(THdbc* hdbc, const QString& ownerName) : m_hdbc(hdbc)
{
    if (!m_hdbc) throw ODBCOther(QStringLiteral("Property Hdbc of ") + ownerName + " not set.");
    m_hdbc->Connect();
    const SQLRETURN rc = SQLSetConnectOption(m_hdbc->Handle(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    if (TODBCError* err = m_hdbc->Error()) err->Check(m_hdbc, rc);
    // Set last: if Connect or Check raise, the constructor never completes, so no destructor runs
    // a rollback.
    m_open = true;
}

TDbcTransaction::~TDbcTransaction()
{
    if (m_open) Rollback();
}

void TDbcTransaction::Commit()
{
    if (!m_open) return;
    TODBCError* err = m_hdbc->Error();
    SQLRETURN rc = SQLTransact(envHandle(m_hdbc), m_hdbc->Handle(), SQL_COMMIT);
    if (err) err->Check(m_hdbc, rc);
    // Cleared before autocommit is restored, so a failure there still counts the transaction as
    // ended.
    m_open = false;
    // Only after the end of the transaction: switching autocommit on would
    // otherwise commit whatever is pending by itself.
    rc = SQLSetConnectOption(m_hdbc->Handle(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    if (err) err->Check(m_hdbc, rc);
}

bool TDbcTransaction::Rollback()
{
    if (!m_open) return true;
    // Cleared first, so a failing rollback is not tried again by the destructor.
    m_open = false;
    const SQLHDBC h = m_hdbc->RawHandle();
    bool ok = h != SQL_NULL_HDBC && SQL_SUCCEEDED(SQLTransact(envHandle(m_hdbc), h, SQL_ROLLBACK));
    ok = ok && SQL_SUCCEEDED(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON));
    if (!ok) {
        // Exceptions from Release are swallowed to keep Rollback from raising.
        try {
            m_hdbc->Release();
        } catch (const std::exception&) {
        }
    }
    return ok;
}
