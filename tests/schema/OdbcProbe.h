#pragma once
// Plain ODBC 2.x connection for checks, seeing types and values the way the
// console's ODBC layer sees them (ODBC 2 environment: SQL_DATE, SQL_TIMESTAMP).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

class OdbcProbe {
public:
    // "DSN=NAME" or a full connection string.
    explicit OdbcProbe(const QString& connectionString);
    ~OdbcProbe();
    OdbcProbe(const OdbcProbe&) = delete;
    OdbcProbe& operator=(const OdbcProbe&) = delete;

    struct Column {
        QString name;
        int sqlType;  // SQLColAttributes(SQL_COLUMN_TYPE)
    };
    // Columns of a query's result, executed with text parameters bound as
    // (SQL_C_CHAR, SQL_CHAR), as the console binds logon names.
    QList<Column> columns(const QString& sql, const QStringList& textParams = {});
    // First column of every row, "NULL" for null; text parameters bound as above.
    QStringList values(const QString& sql, const QStringList& textParams = {});
    void exec(const QString& sql, const QStringList& textParams = {});

private:
    HSTMT run(const QString& sql, const QStringList& textParams, QList<QByteArray>& buffers,
              QList<SQLLEN>& lengths);
    [[noreturn]] void fail(const QString& what, HSTMT st);

    HENV env_ = SQL_NULL_HENV;
    HDBC dbc_ = SQL_NULL_HDBC;
};
