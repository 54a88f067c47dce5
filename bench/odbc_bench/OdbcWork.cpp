/*
 * Times the same ODBC work two ways on one data source: with direct calls on RawOdbc's connection,
 * and through the THdbc/THstmt layer on a second connection. The constructor accepts only SQLite
 * or PostgreSQL and connects the layer. makeScanTable fills BENCHSCAN, which scanRaw and scanLayer
 * then read in 64-row rowsets, each computing a checksum so their results can be compared. inserts
 * times prepared single-row inserts into two fresh tables in alternating chunks. All table
 * creation and dropping goes through the raw connection.
 */
#include "OdbcWork.h"

#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The raw and layer inserts each get a table of their own, because both paths insert the same IDs
// 1..count.
const char* kScanSql = "SELECT ID, NAME, VAL FROM BENCHSCAN";
const char* kInsertRawSql = "INSERT INTO BENCHINS_RAW (ID, NAME) VALUES (?, ?)";
const char* kInsertLayerSql = "INSERT INTO BENCHINS_LAYER (ID, NAME) VALUES (?, ?)";

// The same per-row work for both: every value of the rowset is looked at.
qint64 rowSum(SQLINTEGER id, const char* name, double val)
{
    // For example, row 3 gives 3 + strlen("name 3") = 6 + int(1.5) = 1, a sum of 10. Both scans
    // use this same sum, so equal checksums mean they read the same rows.
    return qint64(id) + qint64(std::strlen(name)) + qint64(val);
}
}  // namespace

// The raw connection is opened first so that its DBMS name is available. An unsupported database
// throws before any layer objects are created.
OdbcWork::OdbcWork(const QString& dsn) : m_dsn(dsn), m_raw(std::make_unique<RawOdbc>(dsn))
{
    m_dbms = m_raw->dbmsName();
    if (m_dbms.contains("SQLite", Qt::CaseInsensitive))
        m_kind = "sqlite";
    else if (m_dbms.contains("PostgreSQL", Qt::CaseInsensitive))
        m_kind = "postgresql";
    else
        throw std::runtime_error("data source " + dsn.toStdString() + " is neither SQLite nor PostgreSQL (" +
                                 m_dbms.toStdString() + ")");
    // THenv and THdbc are parented to m_owner and are deleted when m_owner is destroyed.
    m_owner = std::make_unique<QObject>();
    new THenv(m_owner.get());
    m_dbc = new THdbc(m_owner.get());
    m_dbc->SetDataSource(dsn);
    m_dbc->Connect();
}

// The destructor is defined here because the header only forward-declares QObject, and destroying
// the unique_ptr needs the complete type.
OdbcWork::~OdbcWork() = default;

void OdbcWork::makeScanTable(int rows)
{
    const QString dbl = m_kind == "sqlite" ? "DOUBLE" : "DOUBLE PRECISION";
    m_raw->exec("DROP TABLE IF EXISTS BENCHSCAN");
    m_raw->exec("CREATE TABLE BENCHSCAN (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), VAL " + dbl + ")");
    // Both branches produce IDs 1..rows with NAME 'name X' and VAL X * 0.5. SQLite builds the
    // sequence with a recursive CTE, and PostgreSQL uses generate_series.
    if (m_kind == "sqlite")
        m_raw->exec(QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < %1) "
                                   "INSERT INTO BENCHSCAN SELECT X, 'name ' || X, X * 0.5 FROM C")
                        .arg(rows));
    else
        m_raw->exec(QStringLiteral("INSERT INTO BENCHSCAN SELECT G, 'name ' || G, G * 0.5 "
                                   "FROM generate_series(1, %1) G")
                        .arg(rows));
}

void OdbcWork::dropTables()
{
    m_raw->exec("DROP TABLE IF EXISTS BENCHSCAN");
    m_raw->exec("DROP TABLE IF EXISTS BENCHINS_RAW");
    m_raw->exec("DROP TABLE IF EXISTS BENCHINS_LAYER");
}

OdbcWork::Scan OdbcWork::scanRaw()
{
    Scan r;
    const auto t0 = Clock::now();
    SQLHSTMT st = SQL_NULL_HSTMT;
    m_raw->check(SQLAllocStmt(m_raw->dbc(), &st), st, "SQLAllocStmt");
    // The rowset size is set before execution, so each SQLExtendedFetch fills up to 64 entries of
    // the bound arrays.
    m_raw->check(SQLSetStmtOption(st, SQL_ROWSET_SIZE, RowSetSize), st, "rowset size");
    m_raw->check(SQLPrepare(st, (SQLCHAR*)kScanSql, SQL_NTS), st, "SQLPrepare");
    m_raw->check(SQLExecute(st), st, "SQLExecute");
    SQLINTEGER ids[RowSetSize];
    char names[RowSetSize][255];
    double vals[RowSetSize];
    SQLLEN ind[3][RowSetSize];
    SQLUSMALLINT status[RowSetSize];
    m_raw->check(SQLBindCol(st, 1, SQL_C_SLONG, ids, 0, ind[0]), st, "SQLBindCol");
    m_raw->check(SQLBindCol(st, 2, SQL_C_CHAR, names, 255, ind[1]), st, "SQLBindCol");
    m_raw->check(SQLBindCol(st, 3, SQL_C_DOUBLE, vals, 0, ind[2]), st, "SQLBindCol");
    SQLULEN fetched = 0;
    SQLRETURN rc;
    // The last rowset may hold fewer than 64 rows, so only the first `fetched` entries are summed.
    // The loop ends on SQL_NO_DATA.
    while ((rc = SQLExtendedFetch(st, SQL_FETCH_NEXT, 0, &fetched, status)) != SQL_NO_DATA) {
        m_raw->check(rc, st, "SQLExtendedFetch");
        for (SQLULEN i = 0; i < fetched; ++i) r.checksum += rowSum(ids[i], names[i], vals[i]);
        r.rows += qint64(fetched);
    }
    SQLFreeStmt(st, SQL_DROP);
    r.seconds = since(t0);
    return r;
}

OdbcWork::Scan OdbcWork::scanLayer()
{
    Scan r;
    const auto t0 = Clock::now();
    {
        THstmt s(m_owner.get());
        s.SetHdbc(m_dbc);
        s.SetExtendedFetch(true);
        s.SetRowSetSize(RowSetSize);
        s.ExecSQL(kScanSql);
        const ColumnBinding* id = s.ColRecord(1);
        const ColumnBinding* name = s.ColRecord(2);
        const ColumnBinding* val = s.ColRecord(3);
        while (s.FetchNext()) {
            const auto n = int(s.RowsFetched());
            for (int i = 0; i < n; ++i)
                r.checksum += rowSum(*static_cast<const SQLINTEGER*>(id->Element(i)),
                                     static_cast<const char*>(name->Element(i)),
                                     *static_cast<const double*>(val->Element(i)));
            r.rows += n;
        }
    }
    r.seconds = since(t0);
    return r;
}

OdbcWork::InsertTimes OdbcWork::inserts(int count, int chunks)
{
    // Both tables are recreated on every call, so IDs 1..count never collide with rows left from
    // an earlier run.
    for (const char* t : {"BENCHINS_RAW", "BENCHINS_LAYER"}) {
        m_raw->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
        m_raw->exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, NAME VARCHAR(40))").arg(t));
    }
    InsertTimes times;
    SQLINTEGER rawId = 0, layerId = 0;
    char rawName[255], layerName[255];

    // Preparing and binding are added to each path's time, just as freeing the statements is at
    // the end.
    auto t0 = Clock::now();
    SQLHSTMT st = SQL_NULL_HSTMT;
    m_raw->check(SQLAllocStmt(m_raw->dbc(), &st), st, "SQLAllocStmt");
    m_raw->check(SQLPrepare(st, (SQLCHAR*)kInsertRawSql, SQL_NTS), st, "SQLPrepare");
    // The integer is fixed-size, so its length is 0. The name is NUL-terminated, so its length is
    // SQL_NTS.
    SQLLEN idLen = 0, nameLen = SQL_NTS;
    m_raw->check(SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rawId, 0, &idLen), st,
                 "SQLBindParameter");
    m_raw->check(SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 254, 0, rawName, 255, &nameLen),
                 st, "SQLBindParameter");
    times.raw += since(t0);

    t0 = Clock::now();
    THstmt s(m_owner.get());
    s.SetHdbc(m_dbc);
    s.SetSQL(kInsertLayerSql);
    s.Prepare();
    s.BindParamTyped(1, SQL_C_SLONG, &layerId, SQL_INTEGER);
    s.BindParamTyped(2, SQL_C_CHAR, layerName, SQL_CHAR);
    times.layer += since(t0);

    // Ceiling division: with count 1000 and chunks 3, per is 334, and the chunks cover 1..334,
    // 335..668 and 669..1000.
    const int per = (count + chunks - 1) / chunks;
    const auto rawChunk = [&](int from, int to) {
        const auto c0 = Clock::now();
        for (int i = from; i < to; ++i) {
            rawId = i;
            std::snprintf(rawName, sizeof rawName, "user %d", i);
            m_raw->check(SQLExecute(st), st, "SQLExecute");
        }
        times.raw += since(c0);
    };
    const auto layerChunk = [&](int from, int to) {
        const auto c0 = Clock::now();
        for (int i = from; i < to; ++i) {
            layerId = i;
            std::snprintf(layerName, sizeof layerName, "user %d", i);
            s.Execute();
        }
        times.layer += since(c0);
    };
    // Even-numbered chunks run raw first and odd-numbered chunks run the layer first, so neither
    // path always runs second.
    for (int c = 0, from = 1; from <= count; ++c, from += per) {
        const int to = std::min(count + 1, from + per);
        if (c % 2 == 0) {
            rawChunk(from, to);
            layerChunk(from, to);
        } else {
            layerChunk(from, to);
            rawChunk(from, to);
        }
    }
    // Freeing each statement is timed and added to its own path's total.
    t0 = Clock::now();
    SQLFreeStmt(st, SQL_DROP);
    times.raw += since(t0);
    t0 = Clock::now();
    s.Release();
    times.layer += since(t0);
    return times;
}
