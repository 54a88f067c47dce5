#pragma once
// Direct ODBC 2.x calls on one connection: the yardstick the layer is measured
// against, and the set-up work of the benchmark.
#include <QString>

#include <sql.h>

#include <stdexcept>

class RawOdbc {
public:
    explicit RawOdbc(const QString& dsn);
    ~RawOdbc();
    RawOdbc(const RawOdbc&) = delete;
    RawOdbc& operator=(const RawOdbc&) = delete;

    SQLHENV env() const { return m_env; }
    SQLHDBC dbc() const { return m_dbc; }
    QString dbmsName();
    bool isPostgres() { return dbmsName().contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive); }
    void exec(const QString& sql);
    QString scalar(const QString& sql);
    // A second connection on this environment that streams its results the
    // way the grid's reader does (forward cursor in rowsets); the caller
    // disconnects and frees it. Throws when it cannot connect.
    SQLHDBC connectStreaming(const QString& dsn, bool postgres);

    // Throws std::runtime_error with the diagnostic when rc failed.
    void check(SQLRETURN rc, SQLHSTMT st, const char* what) const;

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};
