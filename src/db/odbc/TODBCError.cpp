/*
 * Turns failing ODBC return codes into typed exceptions that carry the driver's first diagnostic,
 * and keeps the last failure for a window to show. Check and CheckHandles record the handles, read
 * the diagnostic at once, mark it pending and raise. GetError hands that stored diagnostic out
 * once and afterwards reads the handles again, while GetErrorFor takes it from a caught exception
 * instead. ShowError builds the error box from whichever was taken.
 */
#include "TODBCError.h"

#include "TErrorDisplay.h"
#include "ODBCError.h"
#include "ODBCInvalidHandle.h"
#include "ODBCOther.h"
#include "THbase.h"
#include "TValueText.h"

#include <sqlext.h>

QString TODBCError::MessageFor(SQLRETURN RetCode)
{
    // SQL_NO_DATA, for instance, falls to the default and gives "ODBC Return Code 100".
    switch (RetCode) {
    case SQL_INVALID_HANDLE: return QStringLiteral("ODBC Invalid Handle");
    case SQL_ERROR: return QStringLiteral("ODBC Error");
    default: return QStringLiteral("ODBC Return Code ") + QString::number(RetCode);
    }
}

void TODBCError::Raise(SQLRETURN RetCode, ODBCException::Diagnostic diag, const QString& context)
{
    const QString msg = MessageFor(RetCode);
    // The exception class follows the code; any code other than invalid handle and error, such as
    // SQL_NO_DATA, becomes ODBCOther.
    switch (RetCode) {
    case SQL_INVALID_HANDLE: throw ODBCInvalidHandle(msg, std::move(diag), context);
    case SQL_ERROR: throw ODBCError(msg, std::move(diag), context);
    default: throw ODBCOther(msg, std::move(diag), context);
    }
}

void TODBCError::RaiseFor(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN RetCode, const QString& context)
{
    Raise(RetCode, ReadDiagnostic(henv, hdbc, hstmt), context);
}

ODBCException::Diagnostic TODBCError::ReadDiagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    ODBCException::Diagnostic d;
    SQLCHAR state[6] = {0};
    SQLCHAR msg[1024] = {0};  // whole texts for the services' log lines
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // When SQLError finds no record, the diagnostic stays marked as not present and its fields
    // stay empty.
    if (!SQL_SUCCEEDED(SQLError(henv, hdbc, hstmt, state, &native, msg, SQLSMALLINT(sizeof msg), &len))) return d;
    d.present = true;
    d.sqlState = QString::fromLatin1(reinterpret_cast<const char*>(state));
    d.nativeError = native;
    // qstrnlen bounds the text by the buffer, and FromDriverText drops a UTF-8 sequence cut off
    // where the buffer ended.
    d.text = TValueText::FromDriverText(reinterpret_cast<const char*>(msg),
                                        qstrnlen(reinterpret_cast<const char*>(msg), sizeof msg));
    return d;
}

void TODBCError::Check(const THbase* Sender, SQLRETURN RetCode, const QString& context)
{
    if (SQL_SUCCEEDED(RetCode)) return;
    SQLHENV e = SQL_NULL_HENV;
    SQLHDBC d = SQL_NULL_HDBC;
    SQLHSTMT s = SQL_NULL_HSTMT;
    // Without a Sender all three handles stay null.
    if (Sender) Sender->RecordHandles(e, d, s);
    CheckHandles(e, d, s, RetCode, context);
}

void TODBCError::CheckHandles(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN RetCode, const QString& context)
{
    if (SQL_SUCCEEDED(RetCode)) return;
    Henv = henv;
    Hdbc = hdbc;
    Hstmt = hstmt;
    Context = context;
    // Kept so ShowError can still name this failure when no diagnostic is taken later.
    m_lastRaised = MessageFor(RetCode);
    m_lastReadOk = false;
    // Read now: any later call on these handles would clear it.
    m_raised = ReadDiagnostic(henv, hdbc, hstmt);
    m_pending = true;
    Raise(RetCode, m_raised, context);
}

void TODBCError::take(const ODBCException::Diagnostic& d)
{
    m_lastReadOk = d.present;
    if (!d.present) return;
    SqlState = d.sqlState;
    NativeError = d.nativeError;
    ErrorMsg = d.text;
}

bool TODBCError::GetError()
{
    // The first GetError after a raise returns the diagnostic read at raise time rather than
    // asking the handles again.
    if (m_pending) {
        m_pending = false;
        take(m_raised);
        return m_lastReadOk;
    }
    take(ReadDiagnostic(Henv, Hdbc, Hstmt));
    return m_lastReadOk;
}

void TODBCError::ShowError(QWidget* parent) const
{
    QString text = ErrorMsg;
    if (!m_lastReadOk && !m_lastRaised.isEmpty()) text = m_lastRaised;
    if (!Context.isEmpty()) text += QStringLiteral("\n\n") + Context;
    TErrorDisplay::error(text, parent);
}

bool TODBCError::GetErrorFor(const std::exception& e)
{
    const auto* failure = dynamic_cast<const ODBCException*>(&e);
    if (!failure || !failure->HasDiagnostic()) return false;
    // Clearing the pending mark makes the next GetError read the handles instead of handing out an
    // older raised diagnostic.
    m_pending = false;
    take(failure->diagnostic());
    Context = failure->Context();
    return true;
}

QString TODBCError::DiagnosticFor(const std::exception& e)
{
    const auto* failure = dynamic_cast<const ODBCException*>(&e);
    return failure ? failure->Describe() : QString::fromUtf8(e.what());
}

void TODBCError::ShowException(const std::exception& e, QWidget* parent)
{
    if (GetErrorFor(e))
        ShowError(parent);
    else
        TErrorDisplay::error(QString::fromStdString(e.what()), parent);
}
