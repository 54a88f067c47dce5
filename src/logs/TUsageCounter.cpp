#include "TUsageCounter.h"

#include "THstmt.h"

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

void TUsageCounter::toTimestampText(const QDateTime& t, char (&out)[32])
{
    const QByteArray text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    qstrncpy(out, text.constData(), sizeof out);
}

QList<qint64> TUsageCounter::count(const QList<TPlotBucket>& buckets,
                                   const std::function<void(int, qint64)>& onPoint)
{
    if (!m_stmt) {
        m_stmt = std::make_unique<THstmt>(nullptr);
        m_stmt->SetHdbc(m_hdbc);
        m_stmt->SetSQL(statement(m_log));
        m_stmt->Prepare();
        // Bucket bounds fall on whole minutes. Given as text they reach the
        // database without a fraction: SQLite compares its stored times as
        // text, and a bound written "10:15:00.000" would leave an entry stored
        // as "10:15:00" out of its own minute.
        m_stmt->BindParamTyped(1, SQL_C_CHAR, m_lower, SQL_TIMESTAMP);
        m_stmt->BindParamTyped(2, SQL_C_CHAR, m_upper, SQL_TIMESTAMP);
        m_stmt->SetParamSize(1, SQL_NTS);
        m_stmt->SetParamSize(2, SQL_NTS);
    }
    QList<qint64> counts;
    for (int i = 0; i < buckets.size(); ++i) {
        toTimestampText(buckets[i].lower, m_lower);
        toTimestampText(buckets[i].upper, m_upper);
        m_stmt->Execute();
        // COUNT is BIGINT on some databases and reads as text; as text it is
        // taken whole, whatever its size.
        const qint64 n = m_stmt->FetchNext() ? m_stmt->ColString(1).toLongLong() : 0;
        counts.append(n);
        if (onPoint) onPoint(i, n);
    }
    return counts;
}
