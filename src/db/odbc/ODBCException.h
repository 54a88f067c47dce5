#pragma once
// Base of the ODBC layer's failures: the message ("ODBC Error", ...) and the
// driver's diagnostic (SQLSTATE, native code, text), read once when the
// failing call was checked, before any later call on its handles clears it.
// The layer's own failures (a missing link, say) carry no diagnostic. A
// failure may also say what was tried (a failed connect: the data source).
#include "EMessageError.h"
#include "ODBCDiagnostic.h"

class ODBCException : public EMessageError {
public:
    using Diagnostic = ODBCDiagnostic;

    explicit ODBCException(const QString& msg, Diagnostic diag = Diagnostic(), QString context = QString())
        : EMessageError(msg), m_diag(std::move(diag)), m_context(std::move(context))
    {
    }

    bool HasDiagnostic() const { return m_diag.present; }
    const Diagnostic& diagnostic() const { return m_diag; }
    QString SqlState() const { return m_diag.sqlState; }
    SQLINTEGER NativeError() const { return m_diag.nativeError; }
    QString DriverText() const { return m_diag.text; }
    // What the failing call was trying, when its caller said; empty otherwise.
    QString Context() const { return m_context; }
    // "SQLSTATE text" when the driver gave a diagnostic, else the message.
    QString Describe() const { return m_diag.present ? m_diag.sqlState + QLatin1Char(' ') + m_diag.text.trimmed() : message(); }

private:
    Diagnostic m_diag;
    QString m_context;
};
