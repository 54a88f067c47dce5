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
    switch (RetCode) {
    case SQL_INVALID_HANDLE: return QStringLiteral("ODBC Invalid Handle");
    case SQL_ERROR: return QStringLiteral("ODBC Error");
    default: return QStringLiteral("ODBC Return Code ") + QString::number(RetCode);
    }
}

void TODBCError::Raise(SQLRETURN RetCode)
{
    const QString msg = MessageFor(RetCode);
    switch (RetCode) {
    case SQL_INVALID_HANDLE: throw ODBCInvalidHandle(msg);
    case SQL_ERROR: throw ODBCError(msg);
    default: throw ODBCOther(msg);
    }
}

namespace {
// The first diagnostic record of the failing call, read without taking it:
// the ODBC 2 SQLError that GetError uses still finds it afterwards.
QString peekDiagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLSMALLINT type = SQL_HANDLE_ENV;
    SQLHANDLE h = henv;
    if (hstmt != SQL_NULL_HSTMT) {
        type = SQL_HANDLE_STMT;
        h = hstmt;
    } else if (hdbc != SQL_NULL_HDBC) {
        type = SQL_HANDLE_DBC;
        h = hdbc;
    }
    if (h == SQL_NULL_HANDLE) return QString();
    SQLCHAR state[6] = {0};
    SQLCHAR msg[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, SQLSMALLINT(sizeof msg), &len))) return QString();
    const auto* text = reinterpret_cast<const char*>(msg);
    return QString::fromLatin1(reinterpret_cast<const char*>(state)) + QLatin1Char(' ')
           + TValueText::FromDriverText(text, qstrnlen(text, sizeof msg)).trimmed();
}
}  // namespace

void TODBCError::Check(const THbase* Sender, SQLRETURN RetCode, const QString& context)
{
    if (SQL_SUCCEEDED(RetCode)) return;
    SQLHENV e = SQL_NULL_HENV;
    SQLHDBC d = SQL_NULL_HDBC;
    SQLHSTMT s = SQL_NULL_HSTMT;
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
    m_lastRaised = MessageFor(RetCode);
    m_lastReadOk = false;
    m_pending = true;
    m_raisedDiagnostic = peekDiagnostic(henv, hdbc, hstmt);
    Raise(RetCode);
}

bool TODBCError::GetError()
{
    SQLCHAR state[6] = {0};
    SQLCHAR msg[255] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLError(Henv, Hdbc, Hstmt, state, &native, msg, sizeof msg, &len);
    m_lastReadOk = SQL_SUCCEEDED(rc);
    m_pending = false;
    if (!m_lastReadOk) return false;
    SqlState = QString::fromLatin1(reinterpret_cast<const char*>(state));
    NativeError = native;
    ErrorMsg = TValueText::FromDriverText(reinterpret_cast<const char*>(msg),
                                          qstrnlen(reinterpret_cast<const char*>(msg), sizeof msg));
    return true;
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
    return m_pending && QString::fromStdString(e.what()) == m_lastRaised && GetError();
}

QString TODBCError::DiagnosticFor(const std::exception& e) const
{
    const QString raised = QString::fromStdString(e.what());
    return raised == m_lastRaised && !m_raisedDiagnostic.isEmpty() ? m_raisedDiagnostic : raised;
}

void TODBCError::ShowException(const std::exception& e, QWidget* parent)
{
    if (GetErrorFor(e))
        ShowError(parent);
    else
        TErrorDisplay::error(QString::fromStdString(e.what()), parent);
}
