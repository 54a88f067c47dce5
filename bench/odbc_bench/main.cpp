// ODBC benchmark: the layer's time against direct ODBC calls for the same work,
// per data source, as raw times and "RATIO <name> <value>" lines (goal: at most 1.10).
//
//   odbc_scan_<kind>    a scan of 1,000,000 rows in 64-row rowsets
//   odbc_insert_<kind>  100,000 single-row inserts through one prepared statement
//
// Usage: odbc_bench [--rows N] [--inserts N] [--rounds N] [--chunks N] [DSN ...]
// (scan rounds, best of each kept; insert chunks, alternating between the two)
// Without data source names it makes a temporary SQLite database and a throwaway
// PostgreSQL cluster itself (scripts/pg-cluster.sh, scripts/odbc-drivers.sh from
// QRS_SOURCE_DIR or the source tree it was built from). Tables BENCHSCAN,
// BENCHINS_RAW and BENCHINS_LAYER are created in each data source and dropped at the end.
#include "BenchSources.h"
#include "OdbcWork.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Options {
    int rows = 1000000;
    int inserts = 100000;
    int rounds = 3;
    int chunks = 20;
    QStringList dsns;
};

bool parse(const QStringList& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const auto number = [&](int& out) {
            bool ok = false;
            if (i + 1 < args.size()) out = args[++i].toInt(&ok);
            return ok && out > 0;
        };
        if (a == "--rows") {
            if (!number(o.rows)) return false;
        } else if (a == "--inserts") {
            if (!number(o.inserts)) return false;
        } else if (a == "--rounds") {
            if (!number(o.rounds)) return false;
        } else if (a == "--chunks") {
            if (!number(o.chunks)) return false;
        } else if (a.startsWith("-")) {
            return false;
        } else {
            o.dsns << a;
        }
    }
    return true;
}

QString figureName(const QString& work, const OdbcWork& w, const QString& dsn, bool own)
{
    QString n = "odbc_" + work + "_" + w.kind();
    if (!own) n += "_" + dsn.toLower().replace(QRegularExpression("[^a-z0-9]"), "_");
    return n;
}

void benchOne(const QString& dsn, const Options& o, bool own)
{
    OdbcWork w(dsn);
    std::printf("data source %s: %s\n", qPrintable(dsn), qPrintable(w.dbmsName()));
    std::fflush(stdout);
    w.makeScanTable(o.rows);

    // Rounds alternate which goes first; the best time of each counts.
    double rawScan = 1e30, layerScan = 1e30;
    qint64 rows = 0;
    for (int r = 0; r < o.rounds; ++r) {
        OdbcWork::Scan raw, layer;
        if (r % 2 == 0) {
            raw = w.scanRaw();
            layer = w.scanLayer();
        } else {
            layer = w.scanLayer();
            raw = w.scanRaw();
        }
        if (raw.rows != layer.rows || raw.checksum != layer.checksum)
            throw std::runtime_error("the layer's scan read other values than the direct one");
        rows = raw.rows;
        rawScan = std::min(rawScan, raw.seconds);
        layerScan = std::min(layerScan, layer.seconds);
    }
    const QString scan = figureName("scan", w, dsn, own);
    std::printf("TIME %s raw %.3f s layer %.3f s (%lld rows, %d-row rowsets, %.0f rows/s through the layer)\n",
                qPrintable(scan), rawScan, layerScan, rows, OdbcWork::RowSetSize, rows / layerScan);
    std::printf("RATIO %s %.3f\n", qPrintable(scan), layerScan / rawScan);
    std::fflush(stdout);

    const OdbcWork::InsertTimes t = w.inserts(o.inserts, o.chunks);
    const double rawIns = t.raw, layerIns = t.layer;
    const QString ins = figureName("insert", w, dsn, own);
    std::printf("TIME %s raw %.3f s layer %.3f s (%d single-row inserts, %.0f rows/s through the layer)\n",
                qPrintable(ins), rawIns, layerIns, o.inserts, o.inserts / layerIns);
    std::printf("RATIO %s %.3f\n", qPrintable(ins), layerIns / rawIns);
    std::fflush(stdout);
    w.dropTables();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: odbc_bench [--rows N] [--inserts N] [--rounds N] [--chunks N] [DSN ...]\n");
        return 2;
    }
    try {
        std::unique_ptr<BenchSources> sources;
        const bool own = o.dsns.isEmpty();
        if (own) {
            sources = std::make_unique<BenchSources>();
            o.dsns = sources->make();
        }
        for (const QString& dsn : o.dsns) benchOne(dsn, o, own);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "odbc_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
