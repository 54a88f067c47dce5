#pragma once
// The diagnostic record of one environment, shared by its connections and
// statements: a failing call records its handles here and raises; a window
// later reads the driver's diagnostic with GetError and shows it with ShowError.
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
    // What the last failing call raised through Check was trying, when its
    // caller said (a failed connect: the data source and its database); the
    // error box shows it after the driver's diagnostic.
    QString Context;

    // SQL_SUCCESS and SQL_SUCCESS_WITH_INFO return; any other code records the
    // handles of Sender and raises ODBCInvalidHandle, ODBCError or ODBCOther.
    void Check(const THbase* Sender, SQLRETURN RetCode, const QString& context = QString());
    // The same for a call on handles no component holds (a statement's companions).
    void CheckHandles(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLRETURN RetCode,
                      const QString& context = QString());
    // Raises the exception for a failing code without recording anything.
    [[noreturn]] static void Raise(SQLRETURN RetCode);

    // Reads the next diagnostic of the recorded handles. True when one was read;
    // otherwise SqlState, NativeError and ErrorMsg stay as they were.
    bool GetError();
    // Error box with one OK button showing ErrorMsg. When the last GetError
    // found nothing, the box shows the message of the last failure raised
    // through Check instead of an older, unrelated diagnostic.
    void ShowError(QWidget* parent = nullptr) const;

    // GetError, but only when e is the failure the last Check raised: for any
    // other exception the recorded handles belong to an older failure.
    bool GetErrorFor(const std::exception& e);

    // "SQLSTATE text" of the driver's first diagnostic for e, read when e was
    // raised (the failing statement may be gone by the time e is caught), or
    // e's own text when e is not the last failure raised or the driver said
    // nothing. Leaves the record for GetError.
    QString DiagnosticFor(const std::exception& e) const;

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
    QString m_lastRaised;
    QString m_raisedDiagnostic;  // of the last failure raised, read at once
};
