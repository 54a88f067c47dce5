// Logs benchmark: the four log tables with 1,000,000 rows each spread over
// March 2024, per data source, printed as raw figures and as
//
//   RATIO logs_plot_<kind>_<table>_<driver>  one usage plot (every bucket
//                                   counted on the window's prepared
//                                   statements, as Next and Previous draw)
//                                   against one GROUP BY query computing the
//                                   same counts (goal: at most 2); the first
//                                   draw, which prepares, is printed apart
//   RATIO logs_open_<driver>        the log viewer opened to the first rows of
//                                   its four tabs, against raw ODBC opening a
//                                   streaming connection and reading the first
//                                   64-row rowset of each tab's statement
//                                   (goal: at most 5)
//
// Usage: logs_bench [--rows N] [--rounds N]; it makes a temporary SQLite
// database and a throwaway PostgreSQL cluster.
#include "BenchSources.h"
#include "RawOdbc.h"
#include "THdbc.h"
#include "THenv.h"
#include "TLogForm.h"
#include "TLogTabs.h"
#include "TUsageCounter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using RadiusSchema::Log;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(int rounds, const std::function<void()>& f)
{
    std::vector<double> runs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        runs.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

// Columns of each log in insert order, with the time column's place taken by %T.
QString fillSql(Log log, int rows, bool postgres)
{
    const QString n = postgres ? QStringLiteral("g") : QStringLiteral("x");
    // One month of seconds over the rows.
    const QString time = postgres
        ? QStringLiteral("TIMESTAMP '2024-03-01' + (g * 2678.4 / %1) * INTERVAL '1 second'").arg(rows / 1000)
        : QStringLiteral("datetime('2024-03-01', '+' || (x * 2678 / %1) || ' seconds')").arg(rows / 1000);
    QString cols, values;
    switch (log) {
    case Log::Error:
        cols = "RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress";
        values = QString("%1, 'user' || (%1 % 1000), 'Bad password', %1 % 7, %2, 1645, '10.0.0.1'").arg(n, time);
        break;
    case Log::Request:
        cols = "RequestID, UserName, RTime, Port, IPAddr";
        values = QString("%1, 'user' || (%1 % 1000), %2, %1 % 65536, '10.0.0.1'").arg(n, time);
        break;
    case Log::Accept:
        cols = "RequestID, UserName, AType, TimeSent, IPAddress";
        values = QString("%1, 'user' || (%1 % 1000), 'Accept', %2, '10.0.0.1'").arg(n, time);
        break;
    case Log::Challenge:
        cols = "RequestID, UserName, Challenge, TimeSent, IPAddress";
        values = QString("%1, 'user' || (%1 % 1000), '12345678', %2, '10.0.0.1'").arg(n, time);
        break;
    }
    const QString table = RadiusSchema::logTable(log);
    if (postgres)
        return QString("INSERT INTO %1 (%2) SELECT %3 FROM generate_series(1, %4) g").arg(table, cols, values).arg(rows);
    return QString("WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < %4) "
                   "INSERT INTO %1 (%2) SELECT %3 FROM g")
        .arg(table, cols, values)
        .arg(rows);
}

// The same counts as a plot, in one statement: bucket, count.
QString groupBySql(Log log, TPlotKind kind, const TPlotBucket& span, bool postgres)
{
    const QString t = RadiusSchema::logTimeColumn(log);
    QString bucket;
    if (postgres)
        bucket = QString("date_trunc('%1', %2)").arg(kind == TPlotKind::Hour ? "minute" : kind == TPlotKind::Day ? "hour" : "day", t);
    else
        bucket = QString("strftime('%1', %2)").arg(kind == TPlotKind::Hour ? "%M" : kind == TPlotKind::Day ? "%H" : "%d", t);
    const QString from = span.lower.toString("yyyy-MM-dd HH:mm:ss");
    const QString to = span.upper.toString("yyyy-MM-dd HH:mm:ss");
    return QString("SELECT %1, COUNT(RequestID) FROM %2 WHERE %3 >= '%4' AND %3 < '%5' GROUP BY %1")
        .arg(bucket, RadiusSchema::logTable(log), t, from, to);
}

// Executes a statement and reads every row.
void readAll(RawOdbc& raw, const QString& sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocStmt(raw.dbc(), &st);
    const QByteArray q = sql.toUtf8();
    raw.check(SQLExecDirect(st, (SQLCHAR*)q.constData(), SQL_NTS), st, "group by");
    char buf[64];
    SQLLEN ind = 0;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
        SQLGetData(st, 2, SQL_C_CHAR, buf, sizeof buf, &ind);
    }
    SQLFreeStmt(st, SQL_DROP);
}

// Raw ODBC opening what the viewer opens: per tab a streaming connection and
// the first 64-row rowset of the tab's statement.
void rawOpen(RawOdbc& raw, const QString& dsn, bool postgres)
{
    for (const TLogTabSpec& tab : TLogTabs::all()) {
        SQLHDBC dbc = raw.connectStreaming(dsn, postgres);
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &st);
        SQLSetStmtOption(st, SQL_ROWSET_SIZE, 64);
        const QByteArray q = RadiusSchema::logGrid(tab.log).toUtf8();
        raw.check(SQLExecDirect(st, (SQLCHAR*)q.constData(), SQL_NTS), st, "open");
        static char cols[7][64][255];
        static SQLLEN ind[7][64];
        SQLSMALLINT n = 0;
        SQLNumResultCols(st, &n);
        for (SQLSMALLINT c = 0; c < n; ++c) SQLBindCol(st, c + 1, SQL_C_CHAR, cols[c], 255, ind[c]);
        SQLULEN fetched = 0;
        SQLUSMALLINT status[64];
        raw.check(SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &fetched, status), st, "fetch");
        SQLFreeStmt(st, SQL_DROP);
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 1000000, rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size()) rounds = args[++i].toInt();
    }
    try {
        BenchSources sources;
        for (const QString& dsn : sources.make()) {
            BenchSources::installSchema(dsn);
            RawOdbc raw(dsn);
            const bool postgres = raw.isPostgres();
            const QString driver = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            for (const TLogTabSpec& tab : TLogTabs::all()) raw.exec(fillSql(tab.log, rows, postgres));
            if (postgres) raw.exec("ANALYZE");

            QObject owner;
            auto* env = new THenv(&owner);
            auto* dbc = new THdbc(&owner);
            dbc->SetHenv(env);
            dbc->SetDataSource(dsn);

            const QDateTime start(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC);
            const struct {
                TPlotKind kind;
                const char* name;
            } kinds[] = {{TPlotKind::Hour, "hour"}, {TPlotKind::Day, "day"}, {TPlotKind::Month, "month"}};
            for (const TLogTabSpec& tab : TLogTabs::all()) {
                const QString table = RadiusSchema::logTable(tab.log).toLower();
                for (const auto& k : kinds) {
                    const QList<TPlotBucket> buckets = TPlotBuckets::buckets(k.kind, start);
                    const TPlotBucket span{buckets.front().lower, buckets.back().upper};
                    qint64 total = 0;
                    TUsageCounter counter(dbc, tab.log);
                    QElapsedTimer firstDraw;
                    firstDraw.start();
                    counter.count(buckets);
                    const double first = firstDraw.nsecsElapsed() / 1e6;
                    const double plot = timeMs(rounds, [&] {
                        total = 0;
                        for (qint64 n : counter.count(buckets)) total += n;
                    });
                    const QString grouped = groupBySql(tab.log, k.kind, span, postgres);
                    const double group = timeMs(rounds, [&] { readAll(raw, grouped); });
                    std::printf("%s %s %s plot: %d buckets, %lld entries, %.3f ms (first draw %.3f ms); GROUP BY %.3f ms\n",
                                qPrintable(driver), qPrintable(table), k.name, int(buckets.size()), total, plot, first,
                                group);
                    std::printf("RATIO logs_plot_%s_%s_%s %.3f\n", k.name, qPrintable(table), qPrintable(driver),
                                plot / group);
                }
            }

            const double open = timeMs(rounds, [&] { TLogForm form(nullptr, dbc); });
            const double rawFirst = timeMs(rounds, [&] { rawOpen(raw, dsn, postgres); });
            std::printf("%s: log viewer open %.3f ms; raw streaming first rowsets %.3f ms\n", qPrintable(driver), open,
                        rawFirst);
            std::printf("RATIO logs_open_%s %.3f\n", qPrintable(driver), open / rawFirst);
            std::fflush(stdout);
            dbc->Release();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "logs_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
