/*
 * Counts one log's entries per bucket along one of three paths chosen in count: a grouped
 * statement on PostgreSQL, reading the span's times and bucketing them here, or one COUNT per
 * bucket. Every prepared statement binds the same two text buffers, m_lower and m_upper, so
 * writing those buffers before Execute is what sets the bounds. Statements are prepared on first
 * use and kept for later calls; the grouped one is prepared again when the bucket unit changes.
 * countFromRows places each fetched time in its bucket by a binary search over the buckets' lower
 * bounds.
 */
#include "TUsageCounter.h"

#include "TDateText.h"
#include "THdbc.h"
#include "THstmt.h"

#include <algorithm>
#include <vector>

TUsageCounter::TUsageCounter(THdbc* hdbc, RadiusSchema::Log log) : m_hdbc(hdbc), m_log(log) {}

TUsageCounter::~TUsageCounter() = default;

QString TUsageCounter::statement(RadiusSchema::Log log)
{
    // Half-open buckets: the lower bound is included, so an entry logged at the
    // very start of a minute, hour or day is counted.
    const QString t = RadiusSchema::logTimeColumn(log);
    return QStringLiteral("SELECT COUNT (RequestID) FROM ") + RadiusSchema::logTable(log) +
           QStringLiteral(" WHERE ") + t + QStringLiteral(" >= ? And ") + t + QStringLiteral(" < ?");
}

// qstrncpy copies at most 31 characters and always ends the buffer with a null; the 19-character
// form "yyyy-MM-dd HH:mm:ss" fits with room to spare.
void TUsageCounter::toTimestampText(const QDateTime& t, char (&out)[32])
{
    const QByteArray text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    qstrncpy(out, text.constData(), sizeof out);
}

// Both parameters are bound to the member buffers as null-terminated text typed as timestamps, so
// the statement reads whatever the buffers hold when it is executed; the buffers live as long as
// the statement because both belong to this object.
std::unique_ptr<THstmt> TUsageCounter::prepare(const QString& sql)
{
    auto stmt = std::make_unique<THstmt>(nullptr);
    stmt->SetHdbc(m_hdbc);
    stmt->SetSQL(sql);
    stmt->Prepare();
    // Bucket bounds fall on whole minutes. Given as text they reach the
    // database without a fraction: SQLite compares its stored times as text,
    // and a bound written "10:15:00.000" would leave an entry stored as
    // "10:15:00" out of its own minute.
    stmt->BindParamTyped(1, SQL_C_CHAR, m_lower, SQL_TIMESTAMP);
    stmt->BindParamTyped(2, SQL_C_CHAR, m_upper, SQL_TIMESTAMP);
    stmt->SetParamSize(1, SQL_NTS);
    stmt->SetParamSize(2, SQL_NTS);
    return stmt;
}

QString TUsageCounter::timesStatement(RadiusSchema::Log log)
{
    const QString t = RadiusSchema::logTimeColumn(log);
    return QStringLiteral("SELECT ") + t + QStringLiteral(" FROM ") + RadiusSchema::logTable(log) +
           QStringLiteral(" WHERE ") + t + QStringLiteral(" >= ? And ") + t + QStringLiteral(" < ?");
}

qint64 TUsageCounter::countSpan(const QDateTime& lower, const QDateTime& upper)
{
    // Prepared once; only the buffers change between calls.
    if (!m_stmt) m_stmt = prepare(statement(m_log));
    toTimestampText(lower, m_lower);
    toTimestampText(upper, m_upper);
    m_stmt->Execute();
    // COUNT is BIGINT on some databases and reads as text; as text it is
    // taken whole, whatever its size.
    return m_stmt->FetchNext() ? m_stmt->ColString(1).toLongLong() : 0;
}

namespace {
// Milliseconds on one plain scale, for placing a time among the buckets.
qint64 msOf(const QDateTime& t) { return t.date().toJulianDay() * 86400000 + t.time().msecsSinceStartOfDay(); }
// The ODBC fraction is in nanoseconds, so dividing by 1000000 gives milliseconds; 10:15:30 gives
// ((10*60+15)*60+30)*1000 = 36930000 ms past the day's start, the same scale the QDateTime
// overload uses, so both kinds of time compare directly.
qint64 msOf(const TIMESTAMP_STRUCT& t)
{
    return QDate(t.year, t.month, t.day).toJulianDay() * 86400000 +
           ((t.hour * 60 + t.minute) * 60 + t.second) * qint64(1000) + t.fraction / 1000000;
}
}  // namespace

// The unit is pasted into the SQL text; count passes only "minute", "hour" or "day".
QString TUsageCounter::groupedStatement(RadiusSchema::Log log, const QString& unit)
{
    const QString t = RadiusSchema::logTimeColumn(log);
    return QStringLiteral("SELECT date_trunc('") + unit + QStringLiteral("', ") + t +
           QStringLiteral("), COUNT (RequestID) FROM ") + RadiusSchema::logTable(log) + QStringLiteral(" WHERE ") + t +
           QStringLiteral(" >= ? And ") + t + QStringLiteral(" < ? GROUP BY 1");
}

// The answer is cached in m_server, so the database is asked once per counter; SQLGetInfo needs a
// live handle, hence the connect, and a failed call counts as not PostgreSQL, which leads to the
// per-bucket paths.
bool TUsageCounter::groupsOnServer()
{
    if (m_server < 0) {
        if (!m_hdbc->Connected()) m_hdbc->Connect();
        char name[64] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetInfo(m_hdbc->Handle(), SQL_DBMS_NAME, name, sizeof name, &len);
        m_server = SQL_SUCCEEDED(rc) && QByteArray(name).contains("PostgreSQL") ? 1 : 0;
    }
    return m_server == 1;
}

// Expects a non-empty list of buckets sorted by lower bound, the last upper bound closing the
// span; with counted, column 2 holds a count for each row, otherwise each row counts one. Each
// FetchNext brings a rowset of RowsFetched rows.
QList<qint64> TUsageCounter::countFromRows(THstmt& stmt, const QList<TPlotBucket>& buckets, bool counted)
{
    std::vector<qint64> lowers;
    for (const TPlotBucket& b : buckets) lowers.push_back(msOf(b.lower));
    const qint64 end = msOf(buckets.back().upper);
    QList<qint64> counts(buckets.size(), 0);
    stmt.Execute();
    while (stmt.FetchNext()) {
        const ColumnBinding* col = stmt.ColRecord(1);
        for (int r = 0; r < int(stmt.RowsFetched()); ++r) {
            // A NULL time belongs to no bucket.
            if (col->Indicators[size_t(r)] == SQL_NULL_DATA) continue;
            qint64 at;
            if (col->CType == SQL_C_TIMESTAMP) {
                at = msOf(*static_cast<const TIMESTAMP_STRUCT*>(col->Element(r)));
            } else {
                // Times not bound as timestamps arrive as text and are parsed; unreadable ones are
                // skipped.
                const QDateTime t = TDateText::readGridTime(stmt.ColText(1, r + 1));
                if (!t.isValid()) continue;
                at = msOf(t);
            }
            if (at < lowers.front() || at >= end) continue;
            // upper_bound finds the first lower bound above the time, and one before it is the
            // bucket. With lowers 0, 60000 and 120000 ms, a time of 60000 gives index 2 - 1 = 1
            // and 59999 gives 0; the range check above keeps the index from going below 0.
            const auto i = std::upper_bound(lowers.begin(), lowers.end(), at) - lowers.begin() - 1;
            counts[i] += counted ? stmt.ColText(2, r + 1).toLongLong() : 1;
        }
    }
    return counts;
}

QList<qint64> TUsageCounter::count(const QList<TPlotBucket>& buckets,
                                   const std::function<void(int, qint64)>& onPoint)
{
    QList<qint64> counts;
    // No buckets: an empty list, and onPoint is never called.
    if (buckets.isEmpty()) return counts;
    // The single-statement paths learn all counts at once, so told reports every bucket to onPoint
    // after the statement finishes.
    auto told = [&] {
        if (onPoint)
            for (int i = 0; i < counts.size(); ++i) onPoint(i, counts[i]);
        return counts;
    };
    // The grouped and times statements run with these span bounds as they stand.
    toTimestampText(buckets.front().lower, m_lower);
    toTimestampText(buckets.back().upper, m_upper);
    if (groupsOnServer()) {
        const qint64 width = buckets.front().lower.secsTo(buckets.front().upper);
        // The first bucket's width picks the unit: 60 s gives "minute", 3600 s gives "hour", 86400
        // s gives "day".
        const QString unit = width <= 60 ? QStringLiteral("minute") : width <= 3600 ? QStringLiteral("hour") : QStringLiteral("day");
        // Prepared again only when the unit differs from the last call; rows come 64 to a fetch.
        if (!m_grouped || unit != m_groupedUnit) {
            m_grouped = prepare(groupedStatement(m_log, unit));
            m_grouped->SetExtendedFetch(true);
            m_grouped->SetRowSetSize(64);
            m_groupedUnit = unit;
        }
        counts = countFromRows(*m_grouped, buckets, true);
        return told();
    }
    // countSpan rewrites the buffers with the same span bounds.
    const qint64 total = countSpan(buckets.front().lower, buckets.back().upper);
    // At most ReadThreshold entries: read their times; a total of 0 gives all zeros without
    // preparing the times statement.
    if (total <= ReadThreshold) {
        if (total > 0 && !m_times) {
            m_times = prepare(timesStatement(m_log));
            m_times->SetExtendedFetch(true);
            m_times->SetRowSetSize(256);
        }
        // The bound buffers still hold the span.
        counts = total > 0 ? countFromRows(*m_times, buckets, false) : QList<qint64>(buckets.size(), 0);
        return told();
    }
    // Each countSpan call rewrites the buffers with one bucket's bounds; the next count call sets
    // the span again before using them. onPoint is told each bucket as soon as it is counted.
    for (int i = 0; i < buckets.size(); ++i) {
        const qint64 n = countSpan(buckets[i].lower, buckets[i].upper);
        counts.append(n);
        if (onPoint) onPoint(i, n);
    }
    return counts;
}
