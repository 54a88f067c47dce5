#pragma once
// Counts the entries of one log per time bucket, the bounds bound as
// timestamp parameters and counts read as 64-bit integers. PostgreSQL groups
// the span's entries by bucket in one statement. Elsewhere the span is
// counted first: a span of few entries has their times read once and counted
// per bucket here (one round trip instead of one per bucket), a busier one
// gets one COUNT per bucket, which the database answers from its time index.
// ODBC failures raise the ODBC layer's exceptions; counts taken before a
// failure have been handed to onPoint already.
#include "RadiusSchema.h"
#include "TPlotBuckets.h"

#include <QList>
#include <functional>
#include <memory>

#include <sql.h>
#include <sqlext.h>

class THdbc;
class THstmt;

class TUsageCounter {
public:
    TUsageCounter(THdbc* hdbc, RadiusSchema::Log log);
    ~TUsageCounter();

    // Spans with at most this many entries are counted from their times.
    static constexpr qint64 ReadThreshold = 10000;

    // "SELECT COUNT (RequestID) FROM REQLOG WHERE RTime >= ? And RTime < ?" and the like.
    static QString statement(RadiusSchema::Log log);
    // "SELECT RTime FROM REQLOG WHERE RTime >= ? And RTime < ?" and the like.
    static QString timesStatement(RadiusSchema::Log log);
    // PostgreSQL: "SELECT date_trunc('minute', RTime), COUNT (RequestID) FROM REQLOG
    // WHERE RTime >= ? And RTime < ? GROUP BY 1" for buckets of a minute, and
    // 'hour' and 'day' the same way.
    static QString groupedStatement(RadiusSchema::Log log, const QString& unit);

    // onPoint(i, count) after each bucket i.
    QList<qint64> count(const QList<TPlotBucket>& buckets,
                        const std::function<void(int, qint64)>& onPoint = {});

    // The bound's text: the ODBC timestamp form without a fraction.
    static void toTimestampText(const QDateTime& t, char (&out)[32]);

private:
    std::unique_ptr<THstmt> prepare(const QString& sql);
    qint64 countSpan(const QDateTime& lower, const QDateTime& upper);
    QList<qint64> countFromRows(THstmt& stmt, const QList<TPlotBucket>& buckets, bool counted);
    bool groupsOnServer();

    THdbc* m_hdbc;
    RadiusSchema::Log m_log;
    std::unique_ptr<THstmt> m_stmt;
    std::unique_ptr<THstmt> m_times;
    std::unique_ptr<THstmt> m_grouped;
    QString m_groupedUnit;
    int m_server = -1;  // groups on the server: -1 not known yet
    char m_lower[32] = {}, m_upper[32] = {};
};
