#pragma once
// The diagnostic record of one environment, shared by its connections and
// statements: a failing call records its handles here, its diagnostic is read
// at once and raised with the exception; a window reads it with GetError (or
// from the exception) and shows it with ShowError.
#include "ODBCException.h"

#include <QString>

#include <exception>

#include <sql.h>

class THbase;
class QWidget;

class TODBCError {
public:
    // Handles of the last failing call (null where not applicable).
    SQLHENV Henv = SQL_NULL_HENV;
    SQLHDBC Hdbc = SQL_NULL_HDBC;
    SQLHSTMT Hstmt = SQL_NULL_HSTMT;
    // Last diagnostic read by GetError.
    QString SqlState;
    SQLINTEGER NativeError = 0;
    QString ErrorMsg;
    // What the failure last raised through Check (or taken by GetErrorFor) was
    // trying, when its caller said (a failed connect: the data source and its
    // database); the error box shows it after the driver's diagnostic.
    QString Context;

    // SQL_SUCCESS and SQL_SUCCESS_WITH_INFO return; any other code records the
    // handles of Sender and raises ODBCInvalidHandle, ODBCError or ODBCOther.
    void Check(const THbase* Sender, SQLRETURN RetCode, const QString& context = QString());
    // The same for a call on handles no component holds (a statement's companions).
    void CheckHandles(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN RetCode,
                      const QString& context = QString());
    // Raises the exception for a failing code, with diag and context, without recording anything.
    [[noreturn]] static void Raise(SQLRETURN RetCode, ODBCException::Diagnostic diag = ODBCException::Diagnostic(),
                                   const QString& context = QString());
    // Raises the exception for a failing call on these handles with their diagnostic.
    [[noreturn]] static void RaiseFor(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN RetCode,
                                      const QString& context = QString());
    // The first diagnostic of the handles (the most specific one not null).
    static ODBCException::Diagnostic ReadDiagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt);

    // The diagnostic of the last failure raised through Check, the first time
    // after it; later ones read the next diagnostic of the recorded handles.
    // True when one was read; otherwise SqlState, NativeError and ErrorMsg stay
    // as they were.
    bool GetError();
    // Error box with one OK button showing ErrorMsg. When the last GetError
    // found nothing, the box shows the message of the last failure raised
    // through Check instead of an older, unrelated diagnostic.
    void ShowError(QWidget* parent = nullptr) const;

    // Takes the diagnostic (and Context) e carries into SqlState, NativeError,
    // ErrorMsg and Context; false (nothing changed) when it carries none.
    bool GetErrorFor(const std::exception& e);

    // "SQLSTATE text" of the diagnostic e carries, or e's own text when it
    // carries none or is no ODBC failure. Changes nothing here.
    static QString DiagnosticFor(const std::exception& e);

    // What a window does around a whole action: GetError, then an error box with
    // the driver's diagnostic, or with the exception's own text when the driver
    // has none (a missing link, long data in a grid, a failure outside ODBC).
    void ShowException(const std::exception& e, QWidget* parent = nullptr);

    // The message of each failing code: "ODBC Invalid Handle", "ODBC Error",
    // "ODBC Return Code <n>".
    static QString MessageFor(SQLRETURN RetCode);

private:
    bool m_lastReadOk = false;
    bool m_pending = false;  // a failure raised through Check whose diagnostic was not read
    ODBCException::Diagnostic m_raised;  // ... and its diagnostic
    QString m_lastRaised;
    void take(const ODBCException::Diagnostic& d);
};
