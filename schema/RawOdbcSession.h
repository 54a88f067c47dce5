#pragma once
// One plain ODBC connection for creating and seeding a database, outside the
// console's own ODBC layer (the creation tool runs before any of it). Uses the
// ODBC 2.x calls only. Failures throw RawOdbcError carrying the driver's
// diagnostic text.
#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

class RawOdbcError : public std::runtime_error {
public:
    explicit RawOdbcError(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

class RawOdbcSession {
public:
    RawOdbcSession();
    ~RawOdbcSession();
    RawOdbcSession(const RawOdbcSession&) = delete;
    RawOdbcSession& operator=(const RawOdbcSession&) = delete;

    void connectDataSource(const QString& dsn, const QString& user, const QString& password);
    void connectString(const QString& connectionString);

    QString dbmsName();
    void setAutoCommit(bool on);
    void commit();
    void rollback();  // never throws: used on the way out of a failure

    void exec(const QString& sql);
    // First column of the first row as text; "NULL" for null, empty for no row.
    QString scalar(const QString& sql);
    // Names of the tables the connection sees (catalogue call).
    QStringList tableNames();

private:
    [[noreturn]] void fail(const QString& what, HSTMT stmt = SQL_NULL_HSTMT);
    void checkConnected();

    HENV env_ = SQL_NULL_HENV;
    HDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};
