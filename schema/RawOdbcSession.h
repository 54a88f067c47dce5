#pragma once
// One plain ODBC connection for creating and seeding a database, outside the
// console's own ODBC layer (the creation tool runs before any of it). Uses the
// ODBC 2.x calls only. Failures throw RawOdbcError carrying the driver's
// diagnostic text.
#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class RawOdbcError : public std::runtime_error {
public:
    explicit RawOdbcError(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

class RawOdbcSession {
public:
    struct Column {
        QString name;  // as the driver spells it
        SWORD sqlType = SQL_VARCHAR;
        SQLULEN size = 0;
        SWORD digits = 0;
    };
    // One row as text; std::nullopt for a null value.
    using Row = std::vector<std::optional<QByteArray>>;

    // A statement prepared once and executed with text parameters of the given
    // column types (the driver converts the text). Lives no longer than its session.
    class Prepared {
    public:
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        // Returns the rows the statement changed.
        SQLLEN execute(const Row& values);

    private:
        friend class RawOdbcSession;
        Prepared(RawOdbcSession& session, HSTMT stmt, QString sql, QList<Column> params);
        RawOdbcSession& session_;
        HSTMT stmt_;
        QString sql_;
        QList<Column> params_;
    };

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
    // Columns of a query's result, without fetching a row.
    QList<Column> describe(const QString& sql);
    // Runs a query and hands every row to `row`, all columns as text.
    void forEachRow(const QString& sql, const std::function<void(const Row&)>& row);
    std::unique_ptr<Prepared> prepare(const QString& sql, const QList<Column>& params);

private:
    [[noreturn]] void fail(const QString& what, HSTMT stmt = SQL_NULL_HSTMT);
    void checkConnected();
    HSTMT allocStmt();

    HENV env_ = SQL_NULL_HENV;
    HDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};
