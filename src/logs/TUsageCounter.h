#pragma once
// Counts the entries of one log per time bucket: one COUNT per bucket on the
// log table, the bounds bound as timestamp parameters, the count read as a
// 64-bit integer. ODBC failures raise the ODBC layer's exceptions; counts taken
// before a failure have been handed to onPoint already.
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

    // "SELECT COUNT (RequestID) FROM REQLOG WHERE RTime >= ? And RTime < ?" and the like.
    static QString statement(RadiusSchema::Log log);

    // onPoint(i, count) after each bucket i.
    QList<qint64> count(const QList<TPlotBucket>& buckets,
                        const std::function<void(int, qint64)>& onPoint = {});

    // The bound's text: the ODBC timestamp form without a fraction.
    static void toTimestampText(const QDateTime& t, char (&out)[32]);

private:
    THdbc* m_hdbc;
    RadiusSchema::Log m_log;
    std::unique_ptr<THstmt> m_stmt;
    char m_lower[32] = {}, m_upper[32] = {};
};
