// Dictionary import benchmark: a dictionary of 50 vendor files included from
// one main file, 5,000 integer attributes with 20,000 named values, imported
// into a seeded RADIUS database, per data source, printed as raw figures and
//
//   RATIO dict_import_<kind>   the whole import (reading the files and the
//                              dictionary, deciding, writing) against raw
//                              prepared inserts of the same rows in one
//                              transaction (goal: at most 1.5)
//
// Usage: dict_bench [--rounds N] [DSN ...]; without data source names it makes
// a temporary SQLite database and a throwaway PostgreSQL cluster.
#include "BenchSources.h"
#include "RawOdbc.h"
#include "TDictionaryImport.h"
#include "TDictionaryParser.h"
#include "THdbc.h"
#include "THenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Together these make 50 × 100 = 5,000 attributes and 5,000 × 4 = 20,000 named values. The vendor
// IDs run from 10001 to 10050, and reset() removes exactly that range.
constexpr int kVendors = 50;
constexpr int kAttributesPerVendor = 100;
constexpr int kValuesPerAttribute = 4;
constexpr int kFirstVendor = 10001;

// Takes a copy and returns the upper middle for an even count: sorted {1, 2, 3, 4} gives index 2,
// the value 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The dictionary writer and the raw inserts both use these two names, so both sides write
// identical rows.
QString attributeName(int v, int a) { return QStringLiteral("Bench%1-Attribute-%2").arg(v).arg(a); }
QString valueName(int k) { return QStringLiteral("Setting-%1").arg(k); }

// main.dict including one file per vendor.
QString writeDictionary(const QString& dir)
{
    QFile main(dir + "/main.dict");
    if (!main.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write main.dict");
    for (int v = 0; v < kVendors; ++v) {
        const QString file = QStringLiteral("vendor%1.dict").arg(v);
        main.write(QStringLiteral("$INCLUDE %1\n").arg(file).toUtf8());
        QFile f(dir + "/" + file);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a vendor file");
        // For v = 3 this reads "VENDOR Bench3 10004". Attribute numbers 1 to 100 repeat in every
        // vendor, and only the vendor block tells them apart.
        QByteArray text = QStringLiteral("# vendor %1\nVENDOR Bench%1 %2\nBEGIN-VENDOR Bench%1\n").arg(v).arg(kFirstVendor + v).toUtf8();
        for (int a = 1; a <= kAttributesPerVendor; ++a)
            text += QStringLiteral("ATTRIBUTE\t%1\t%2\tinteger\n").arg(attributeName(v, a)).arg(a).toUtf8();
        for (int a = 1; a <= kAttributesPerVendor; ++a)
            for (int k = 0; k < kValuesPerAttribute; ++k)
                text += QStringLiteral("VALUE\t%1\t%2\t%3\n").arg(attributeName(v, a), valueName(k)).arg(k).toUtf8();
        text += QStringLiteral("END-VENDOR Bench%1\n").arg(v).toUtf8();
        f.write(text);
    }
    return main.fileName();
}

// Values are deleted before attributes, so no value row is left pointing at a deleted attribute.
// Only rows above the seeded ATTID maximum and the benchmark vendors go, which leaves the seeded
// dictionary as it was.
void reset(RawOdbc& raw, int base)
{
    raw.exec(QStringLiteral("DELETE FROM ATTVALUE WHERE ATTID > %1").arg(base));
    raw.exec(QStringLiteral("DELETE FROM ATTDB WHERE ATTID > %1").arg(base));
    raw.exec(QStringLiteral("DELETE FROM VENDOR WHERE VendorID >= %1").arg(kFirstVendor));
}

// The same rows with prepared inserts and bound parameters in one transaction.
double rawInserts(RawOdbc& raw, int base)
{
    // The timing covers preparing, binding, every execute and the commit, but not switching
    // autocommit back on.
    QElapsedTimer t;
    t.start();
    // With autocommit off, all 25,050 rows go into the single transaction committed below.
    raw.check(SQLSetConnectOption(raw.dbc(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_NULL_HSTMT, "autocommit");
    SQLHSTMT st[3];
    const char* sql[3] = {"INSERT INTO VENDOR (VendorID, VendorName) VALUES (?, ?)",
                          "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName, ATTType) VALUES (?, ?, ?, ?, ?)",
                          "INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (?, ?, ?, ?)"};
    // The parameters are bound to these variables by address once. Each SQLExecute reads their
    // current values, so the loops only assign and execute.
    SQLSMALLINT id = 0, vendor = 0;
    SQLINTEGER enc = 0, number = 0;
    // The text is bound with column size 254 and buffer 255. The longest name here,
    // "Bench49-Attribute-100", has 21 characters.
    char name[256], type[16] = "integer";
    // One SQL_NTS indicator serves every text parameter, so each buffer must hold a
    // null-terminated string.
    SQLLEN nts = SQL_NTS;
    for (int i = 0; i < 3; ++i) {
        raw.check(SQLAllocStmt(raw.dbc(), &st[i]), SQL_NULL_HSTMT, "alloc");
        raw.check(SQLPrepare(st[i], (SQLCHAR*)sql[i], SQL_NTS), st[i], "prepare");
    }
    const auto text = [&](SQLHSTMT s, int n, char* buf) {
        raw.check(SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 254, 0, buf, 255, &nts), s, "bind");
    };
    // Fixed-size C types need neither a column size nor a length indicator, hence the zeros and
    // nullptr.
    const auto num = [&](SQLHSTMT s, int n, SQLSMALLINT c, SQLSMALLINT t, void* p) {
        raw.check(SQLBindParameter(s, n, SQL_PARAM_INPUT, c, t, 0, 0, p, 0, nullptr), s, "bind");
    };
    num(st[0], 1, SQL_C_SSHORT, SQL_SMALLINT, &vendor);
    text(st[0], 2, name);
    num(st[1], 1, SQL_C_SSHORT, SQL_SMALLINT, &id);
    num(st[1], 2, SQL_C_SLONG, SQL_INTEGER, &enc);
    num(st[1], 3, SQL_C_SSHORT, SQL_SMALLINT, &vendor);
    text(st[1], 4, name);
    text(st[1], 5, type);
    num(st[2], 1, SQL_C_SSHORT, SQL_SMALLINT, &id);
    num(st[2], 2, SQL_C_SLONG, SQL_INTEGER, &enc);
    num(st[2], 3, SQL_C_SLONG, SQL_INTEGER, &number);
    text(st[2], 4, name);
    const auto put = [&](const QString& s) { std::strcpy(name, s.toUtf8().constData()); };
    for (int v = 0; v < kVendors; ++v) {
        vendor = SQLSMALLINT(kFirstVendor + v);
        put(QStringLiteral("Bench%1").arg(v));
        raw.check(SQLExecute(st[0]), st[0], "vendor");
    }
    // Attribute IDs continue after the seeded maximum: base 300 gives 301 to 5300. This has to
    // stay within the SMALLINT range.
    int next = base;
    for (int v = 0; v < kVendors; ++v) {
        vendor = SQLSMALLINT(kFirstVendor + v);
        for (int a = 1; a <= kAttributesPerVendor; ++a) {
            id = SQLSMALLINT(++next);
            // The encoding is the attribute's number inside its vendor, the same number the
            // ATTRIBUTE line carries.
            enc = a;
            put(attributeName(v, a));
            raw.check(SQLExecute(st[1]), st[1], "attribute");
        }
    }
    // Restarting at base reproduces the same IDs in the same order, so each value row refers to
    // the attribute written above.
    next = base;
    for (int v = 0; v < kVendors; ++v)
        for (int a = 1; a <= kAttributesPerVendor; ++a) {
            id = SQLSMALLINT(++next);
            enc = a;
            for (int k = 0; k < kValuesPerAttribute; ++k) {
                number = k;
                put(valueName(k));
                raw.check(SQLExecute(st[2]), st[2], "value");
            }
        }
    for (SQLHSTMT s : st) SQLFreeStmt(s, SQL_DROP);
    raw.check(SQLTransact(raw.env(), raw.dbc(), SQL_COMMIT), SQL_NULL_HSTMT, "commit");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    raw.check(SQLSetConnectOption(raw.dbc(), SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON), SQL_NULL_HSTMT, "autocommit");
    return ms;
}

// The connection is opened before the timer starts, so connecting is left out of the figure, as it
// is for the already-connected raw side. The handles belong to owner and go with it.
double import(const QString& dsn, const QString& file, int expectAttributes)
{
    QObject owner;
    auto* env = new THenv(&owner);
    auto* dbc = new THdbc(&owner);
    dbc->SetHenv(env);
    dbc->SetDataSource(dsn);
    dbc->Connect();  // as the window finds it: connected already
    TDictionaryImport imp(dbc);
    QElapsedTimer t;
    t.start();
    const bool ok = imp.Run(file);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Throws unless exactly expectAttributes (5,000 here) new attributes were reported, so an
    // import that skips rows cannot produce a figure.
    if (!ok || imp.Report().AttributesAdded != expectAttributes)
        throw std::runtime_error(("import: " + imp.Report().Summary()).toStdString());
    return ms;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    QStringList dsns;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // Only "--rounds" followed by a value is an option; every other argument is taken as a
        // data source name.
        if (args[i] == "--rounds" && i + 1 < args.size()) rounds = args[++i].toInt();
        else dsns << args[i];
    }
    try {
        QTemporaryDir dir;
        const QString file = writeDictionary(dir.path());
        {
            QElapsedTimer t;
            t.start();
            TDictionaryParser parser;
            parser.Read(file);
            std::printf("reading the files alone: %.0f ms\n", double(t.nsecsElapsed()) / 1e6);
        }
        BenchSources sources;
        if (dsns.isEmpty()) dsns = sources.make();
        for (const QString& dsn : dsns) {
            BenchSources::installSchema(dsn);
            RawOdbc raw(dsn);
            const bool postgres = raw.isPostgres();
            const QString kind = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            // The maximum is read after the schema install, so the seeded attributes stay below
            // base and only the benchmark's rows lie above it.
            const int base = raw.scalar("SELECT MAX(ATTID) FROM ATTDB").toInt();
            std::vector<double> rawMs, importMs;
            // Each round resets before both the raw inserts and the import, so both start from the
            // same seeded state. Alternating them spreads machine load over both sides.
            for (int r = 0; r < rounds; ++r) {
                reset(raw, base);
                rawMs.push_back(rawInserts(raw, base));
                reset(raw, base);
                importMs.push_back(import(dsn, file, kVendors * kAttributesPerVendor));
            }
            // The last reset leaves the source with only its seeded rows.
            reset(raw, base);
            const double rm = median(rawMs), im = median(importMs);
            std::printf("%s: %d attributes, %d values; raw prepared inserts %.0f ms, import %.0f ms\n",
                        qPrintable(kind), kVendors * kAttributesPerVendor,
                        kVendors * kAttributesPerVendor * kValuesPerAttribute, rm, im);
            // A raw median of 200 ms against an import median of 260 ms prints 1.300.
            std::printf("RATIO dict_import_%s %.3f\n", qPrintable(kind), im / rm);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dict_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
