// Grid benchmark: the bound grid on a log-like table of 1,000 and 1,000,000
// rows, per data source, printed as raw figures and as
//
//   RATIO grid_first_rows_<kind>   Execute to the first rows shown in the grid,
//                                  against raw ODBC streaming the first 64-row
//                                  rowset of the same statement (goal: at most 5)
//   RATIO grid_jump_<kind>         the grid statement's jump to the last block
//                                  and back to the first, against raw ODBC
//                                  streaming the whole result forward-only
//   MEM grid_rss_small_<kind>      process memory with the grid open on 1,000 rows
//   MEM grid_rss_large_<kind>      the same on 1,000,000 rows after the jump
//                                  to the end (every key read)
//   MEM grid_growth_<kind>         the difference (goal: under 16 MB)
//   MEM grid_rss_nokey_postgresql  the large table without a primary key on
//                                  PostgreSQL (every column is the key), after
//                                  the jump, and MEM grid_growth_nokey_postgresql
//                                  against the small table (goal: under 16 MB)
//
// Usage: grid_bench [--rows N] [--rounds N] [DSN ...]; without data source names
// it makes a temporary SQLite database and a throwaway PostgreSQL cluster.
#include "BenchSources.h"
#include "RawOdbc.h"
#include "THdbc.h"
#include "THenv.h"
#include "TKeysetStmt.h"
#include "TOEGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char kSelect[] = "SELECT RequestID, UserName, RTime, Port, IPAddr FROM %1 ORDER BY RequestID";

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void makeLog(RawOdbc& raw, const QString& table, int rows, bool postgres, bool primaryKey = true)
{
    try {
        raw.exec("DROP TABLE " + table);
    } catch (const std::exception&) {
    }
    raw.exec("CREATE TABLE " + table + " (RequestID INTEGER" + (primaryKey ? " PRIMARY KEY" : "") +
             ", UserName VARCHAR(255), RTime TIMESTAMP, Port INTEGER, IPAddr VARCHAR(64))");
    if (postgres)
        raw.exec(QStringLiteral("INSERT INTO %1 SELECT g, 'user' || (g % 1000), TIMESTAMP '2024-01-01' + g * "
                                "INTERVAL '1 second', g % 65536, '10.0.' || (g % 256) || '.1' FROM "
                                "generate_series(1, %2) g")
                     .arg(table)
                     .arg(rows));
    else
        raw.exec(QStringLiteral("WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < %2) "
                                "INSERT INTO %1 SELECT x, 'user' || (x % 1000), datetime('2024-01-01', '+' || x || "
                                "' seconds'), x % 65536, '10.0.' || (x % 256) || '.1' FROM g")
                     .arg(table)
                     .arg(rows));
}

// Raw ODBC on a streaming connection: the first 64-row rowset, and all rows.
struct RawStream {
    SQLHDBC dbc = SQL_NULL_HDBC;
    RawOdbc& raw;
    RawStream(RawOdbc& r, const QString& dsn, bool postgres) : raw(r) { dbc = raw.connectStreaming(dsn, postgres); }
    ~RawStream()
    {
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
    }
    // Milliseconds to the first rowset (first), and to the end (all).
    void run(const QString& sql, double& first, double& all)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &st);
        SQLSetStmtOption(st, SQL_ROWSET_SIZE, 64);
        static char user[64][255], ip[64][255], ts[64][32];
        static SQLINTEGER id[64], port[64];
        static SQLLEN ind[5][64];
        SQLUSMALLINT status[64];
        SQLULEN fetched = 0;
        const QByteArray q = sql.toUtf8();
        QElapsedTimer t;
        t.start();
        raw.check(SQLPrepare(st, (SQLCHAR*)q.constData(), SQL_NTS), st, "prepare");
        raw.check(SQLExecute(st), st, "execute");
        SQLBindCol(st, 1, SQL_C_SLONG, id, 0, ind[0]);
        SQLBindCol(st, 2, SQL_C_CHAR, user, 255, ind[1]);
        SQLBindCol(st, 3, SQL_C_CHAR, ts, 32, ind[2]);
        SQLBindCol(st, 4, SQL_C_SLONG, port, 0, ind[3]);
        SQLBindCol(st, 5, SQL_C_CHAR, ip, 255, ind[4]);
        raw.check(SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &fetched, status), st, "fetch");
        first = t.nsecsElapsed() / 1e6;
        while (SQL_SUCCEEDED(SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &fetched, status))) {
        }
        all = t.nsecsElapsed() / 1e6;
        SQLFreeStmt(st, SQL_DROP);
    }
};

struct GridRun {
    double firstMs = 0, jumpMs = 0;
    qint64 rss = 0;
};

GridRun runGrid(const QString& dsn, const QString& table, int rounds, bool jump)
{
    QObject owner;
    auto* env = new THenv(&owner);
    auto* dbc = new THdbc(&owner);
    dbc->SetHenv(env);
    dbc->SetDataSource(dsn);
    TOEGrid grid;
    grid.resize(640, 480);
    grid.show();
    grid.setHdbc(dbc);
    grid.setSQL(QString::fromLatin1(kSelect).arg(table));
    GridRun out;
    std::vector<double> first;
    grid.Execute();  // the first execution also opens the streaming connection
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        grid.Execute();
        first.push_back(t.nsecsElapsed() / 1e6);
    }
    out.firstMs = median(first);
    if (grid.Statement()->mode() != TKeysetStmt::Mode::Keyset)
        std::fprintf(stderr, "grid statement is not keyed: %s\n", qPrintable(grid.Statement()->driverCursorReason()));
    if (jump) {
        QElapsedTimer t;
        t.start();
        grid.Statement()->FetchLast();
        grid.Statement()->FetchFirst();
        out.jumpMs = t.nsecsElapsed() / 1e6;
    }
    out.rss = residentBytes();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 1000000, rounds = 5;
    QStringList dsns;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size()) rounds = args[++i].toInt();
        else dsns << args[i];
    }
    try {
        BenchSources sources;
        if (dsns.isEmpty()) dsns = sources.make();
        for (const QString& dsn : dsns) {
            RawOdbc raw(dsn);
            const bool postgres = raw.isPostgres();
            const QString kind = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            makeLog(raw, "GRIDLOG_SMALL", 1000, postgres);
            makeLog(raw, "GRIDLOG_LARGE", rows, postgres);

            std::vector<double> rawFirst, rawAll;
            {
                RawStream stream(raw, dsn, postgres);
                for (int i = 0; i < rounds; ++i) {
                    double f = 0, a = 0;
                    stream.run(QString::fromLatin1(kSelect).arg("GRIDLOG_LARGE"), f, a);
                    rawFirst.push_back(f);
                    rawAll.push_back(a);
                }
            }
            const GridRun small = runGrid(dsn, "GRIDLOG_SMALL", rounds, true);
            const GridRun large = runGrid(dsn, "GRIDLOG_LARGE", rounds, true);
            const double rf = median(rawFirst), ra = median(rawAll);
            std::printf("%s: raw first rowset %.3f ms, raw full scan %.0f ms; grid first rows %.3f ms "
                        "(%d rows), jump to the end and back %.0f ms\n",
                        qPrintable(kind), rf, ra, large.firstMs, rows, large.jumpMs);
            std::printf("RATIO grid_first_rows_%s %.3f\n", qPrintable(kind), large.firstMs / rf);
            std::printf("RATIO grid_jump_%s %.3f\n", qPrintable(kind), large.jumpMs / ra);
            std::printf("MEM grid_rss_small_%s %lld\n", qPrintable(kind), small.rss);
            std::printf("MEM grid_rss_large_%s %lld\n", qPrintable(kind), large.rss);
            std::printf("MEM grid_growth_%s %lld\n", qPrintable(kind), large.rss - small.rss);
            std::fflush(stdout);
            raw.exec("DROP TABLE GRIDLOG_LARGE");
            if (postgres) {
                // Without a key every column identifies a row: the largest keys.
                makeLog(raw, "GRIDLOG_NOKEY", rows, postgres, false);
                const GridRun nokey = runGrid(dsn, "GRIDLOG_NOKEY", 1, true);
                std::printf("MEM grid_rss_nokey_%s %lld\n", qPrintable(kind), nokey.rss);
                std::printf("MEM grid_growth_nokey_%s %lld\n", qPrintable(kind), nokey.rss - small.rss);
                std::fflush(stdout);
                raw.exec("DROP TABLE GRIDLOG_NOKEY");
            }
            raw.exec("DROP TABLE GRIDLOG_SMALL");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "grid_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
