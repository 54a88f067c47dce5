// Move benchmark: a SQLite RADIUS database with N attribute rows and N request
// log rows is copied to PostgreSQL by the database copier (every table, one
// transaction per table, counts checked) and, as the yardstick, by raw ODBC:
// the same two tables, a bound-column read and a prepared insert with bound
// parameters in one transaction per table. Prints
//   TIME move_raw / move_copier   seconds and rows per second
//   RATIO move_sqlite_to_postgresql   copier time / raw time (goal: at most 1.5)
// Usage: move_bench [--rows N] (default 1000000); it makes a temporary SQLite
// database and a throwaway PostgreSQL cluster.
#include "BenchSources.h"
#include "DatabaseCopier.h"
#include "RawOdbc.h"
#include "RawOdbcSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlext.h>

#include <cstdio>

namespace {
struct Stmt {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Stmt()
    {
        if (h) SQLFreeStmt(h, SQL_DROP);
    }
};

void fill(RawOdbc& db, qint64 rows)
{
    db.exec("BEGIN");
    Stmt a, r;
    SQLAllocStmt(db.dbc(), &a.h);
    SQLAllocStmt(db.dbc(), &r.h);
    db.check(SQLPrepare(a.h, (SQLCHAR*)"INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                      "VALUES (?, 2, '0123456789ABCDEF', ?, 1)", SQL_NTS), a.h, "prepare");
    db.check(SQLPrepare(r.h, (SQLCHAR*)"INSERT INTO REQLOG (RequestID, UserName, RTime, Port, IPAddr) "
                                      "VALUES (?, ?, '2026-01-02 03:04:05', 1812, '127.0.0.1')", SQL_NTS), r.h, "prepare");
    char name[32];
    SQLINTEGER order = 0, id = 0;
    SQLLEN nts = SQL_NTS;
    SQLBindParameter(a.h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, sizeof name, &nts);
    SQLBindParameter(a.h, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &order, 0, nullptr);
    SQLBindParameter(r.h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    SQLBindParameter(r.h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, sizeof name, &nts);
    for (qint64 i = 0; i < rows; ++i) {
        std::snprintf(name, sizeof name, "user%lld", i / 4);
        order = SQLINTEGER(i % 4);
        id = SQLINTEGER(i + 1);
        db.check(SQLExecute(a.h), a.h, "insert");
        db.check(SQLExecute(r.h), r.h, "insert");
    }
    db.exec("COMMIT");
}

// The yardstick: bound columns on the source, a prepared insert with bound
// parameters on the target, one transaction.
void rawCopy(RawOdbc& from, RawOdbc& to, const char* table, const char* cols, int ncols)
{
    to.exec(QStringLiteral("DELETE FROM %1").arg(table));
    SQLSetConnectOption(to.dbc(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    Stmt src, dst;
    SQLAllocStmt(from.dbc(), &src.h);
    SQLAllocStmt(to.dbc(), &dst.h);
    QString marks;
    for (int i = 0; i < ncols; ++i) marks += i ? ", ?" : "?";
    const QByteArray ins = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols, marks).toUtf8();
    const QByteArray sel = QStringLiteral("SELECT %1 FROM %2").arg(cols, table).toUtf8();
    to.check(SQLPrepare(dst.h, (SQLCHAR*)ins.constData(), SQL_NTS), dst.h, "prepare");
    char buf[8][256];
    SQLLEN len[8];
    for (int i = 0; i < ncols; ++i) {
        SQLBindCol(src.h, SQLUSMALLINT(i + 1), SQL_C_CHAR, buf[i], sizeof buf[i], &len[i]);
        SQLBindParameter(dst.h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, buf[i],
                         sizeof buf[i], &len[i]);
    }
    from.check(SQLExecDirect(src.h, (SQLCHAR*)sel.constData(), SQL_NTS), src.h, "select");
    for (;;) {
        const SQLRETURN rc = SQLFetch(src.h);
        if (rc == SQL_NO_DATA) break;
        from.check(rc, src.h, "fetch");
        to.check(SQLExecute(dst.h), dst.h, "insert");
    }
    to.check(SQLTransact(to.env(), to.dbc(), SQL_COMMIT), SQL_NULL_HSTMT, "commit");
    SQLSetConnectOption(to.dbc(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 1000000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == "--rows" && i + 1 < args.size()) rows = args.at(++i).toLongLong();
        else {
            std::fprintf(stderr, "usage: move_bench [--rows N]\n");
            return 2;
        }
    }
    try {
        BenchSources sources;
        const QString sqlite = sources.makeSqlite();
        const QString pg = sources.makePostgres();
        BenchSources::installSchema(sqlite);
        BenchSources::installSchema(pg);
        {
            RawOdbc src(sqlite);
            fill(src, rows);
        }
        std::printf("%lld attribute rows and %lld request log rows in SQLite\n", rows, rows);

        QElapsedTimer t;
        t.start();
        {
            RawOdbc from(sqlite), to(pg);
            rawCopy(from, to, "ATTUSEDB", "LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired", 5);
            rawCopy(from, to, "REQLOG", "RequestID, UserName, RTime, Port, IPAddr", 5);
        }
        const double raw = t.nsecsElapsed() / 1e9;
        {
            // The copier, like the yardstick and a real move, writes into empty
            // tables: a million deleted rows under the same keys would make each
            // insert's key check visit them.
            RawOdbc to(pg);
            to.exec("TRUNCATE ATTUSEDB, REQLOG");
        }

        t.restart();
        {
            RawOdbcSession from, to;
            from.connectDataSource(sqlite, QString(), QString());
            to.connectDataSource(pg, QString(), QString());
            DatabaseCopier copier;
            if (copier.copy(from, to, {}) != DatabaseCopier::Outcome::Copied) throw std::runtime_error("refused");
        }
        const double copier = t.nsecsElapsed() / 1e9;
        std::printf("TIME move_raw %.3f s (%.0f rows/s)\n", raw, 2 * rows / raw);
        std::printf("TIME move_copier %.3f s (%.0f rows/s, every table)\n", copier, 2 * rows / copier);
        std::printf("RATIO move_sqlite_to_postgresql %.3f\n", copier / raw);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "move_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
