// The log statements on both drivers: bucket counts with bound timestamps,
// and the bounded delete of Empty Log.
#include "LogDatabase.h"
#include "TLogEmptier.h"
#include "TUsageCounter.h"

#include <gtest/gtest.h>

using RadiusSchema::Log;

namespace {
// Builds a UTC time to the whole minute.
QDateTime plain(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

class LogQueries : public ::testing::TestWithParam<TestDriver> {
protected:
    // Each test gets a new data source, so the rows of one test never reach another.
    void SetUp() override { db = std::make_unique<LogDatabase>(GetParam()); }
    std::unique_ptr<LogDatabase> db;
};
}  // namespace

TEST_P(LogQueries, EntriesAtTheEdgesOfAMinuteCountInItsBucket)
{
    db->addRequest(1, "a", "2024-03-15 10:14:59.999");
    db->addRequest(2, "b", "2024-03-15 10:15:00");
    db->addRequest(3, "c", "2024-03-15 10:15:30.5");
    db->addRequest(4, "d", "2024-03-15 10:15:59.9");
    db->addRequest(5, "e", "2024-03-15 10:16:00");
    db->addRequest(6, "f", "2024-03-15 11:00:00");
    TUsageCounter counter(db->Hdbc1, Log::Request);
    QList<int> seen;
    // An hour plot asked for at 10:40 covers 10:00 to 11:00 in 60 minute buckets, and the callback
    // runs once per bucket.
    const QList<qint64> counts =
        counter.count(TPlotBuckets::buckets(TPlotKind::Hour, plain(2024, 3, 15, 10, 40)), [&](int i, qint64) { seen << i; });
    ASSERT_EQ(counts.size(), 60);
    EXPECT_EQ(seen.size(), 60);
    // 10:14:59.999 falls in bucket 14; 10:15:00, 10:15:30.5 and 10:15:59.9 all fall in 15;
    // 10:16:00 opens 16.
    EXPECT_EQ(counts[14], 1);
    EXPECT_EQ(counts[15], 3);
    EXPECT_EQ(counts[16], 1);
    qint64 total = 0;
    for (qint64 n : counts) total += n;
    EXPECT_EQ(total, 5);  // 11:00:00 belongs to the next hour
}

TEST_P(LogQueries, EachLogCountsOnItsOwnTimeColumn)
{
    db->addError(1, "e", "2024-03-15 00:00:00");
    db->addAccept(1, "a", "2024-03-15 23:59:59");
    db->addChallenge(1, "c", "2024-03-16 00:00:00");
    struct Case {
        Log log;
        int hour;
    };
    // A day plot of 15 March: midnight falls in hour 0, 23:59:59 in hour 23, and -1 marks the
    // request log, which has no rows, so every hour must read 0.
    for (const Case& c : {Case{Log::Error, 0}, Case{Log::Accept, 23}, Case{Log::Request, -1}}) {
        TUsageCounter counter(db->Hdbc1, c.log);
        const QList<qint64> counts = counter.count(TPlotBuckets::buckets(TPlotKind::Day, plain(2024, 3, 15, 12)));
        ASSERT_EQ(counts.size(), 24);
        for (int h = 0; h < 24; ++h) EXPECT_EQ(counts[h], h == c.hour ? 1 : 0) << int(c.log) << " hour " << h;
    }
    TUsageCounter challenges(db->Hdbc1, Log::Challenge);
    // The month plot of March has 31 day buckets; the challenge of the 16th lands at index 15.
    const QList<qint64> month = challenges.count(TPlotBuckets::buckets(TPlotKind::Month, plain(2024, 3, 1)));
    ASSERT_EQ(month.size(), 31);
    EXPECT_EQ(month[15], 1);
    EXPECT_EQ(month[14], 0);
}

TEST_P(LogQueries, CountsAboveSixteenBitsAreReadWhole)
{
    // 70000 rows in one minute, more than 65535, so a count held in 16 bits could not come back
    // whole.
    db->addRequests(1, 70000, "2024-03-15 10:20:30");
    TUsageCounter counter(db->Hdbc1, Log::Request);
    const QList<qint64> counts = counter.count(TPlotBuckets::buckets(TPlotKind::Hour, plain(2024, 3, 15, 10)));
    EXPECT_EQ(counts[20], 70000);
}

TEST_P(LogQueries, EmptyLogDeletesOnlyItsTableUpToTheBoundTaken)
{
    db->addRequest(1, "a", "2024-03-15 10:00:00");
    db->addRequest(2, "b", "2024-03-15 10:00:01");
    db->addError(1, "e", "2024-03-15 10:00:00");
    db->addAccept(1, "a", "2024-03-15 10:00:00");
    db->addChallenge(1, "c", "2024-03-15 10:00:00");
    TLogEmptier emptier(db->Hdbc1, Log::Request);
    // The bound is the highest RequestID present when it is taken: 2 here.
    const qint64 bound = emptier.takeBound();
    EXPECT_EQ(bound, 2);
    // Logged while the question is open: kept.
    db->addRequest(3, "late", "2024-03-15 10:00:02");
    // Only rows up to the bound go, so row 3, logged after the bound was taken, stays.
    emptier.empty(bound);
    EXPECT_EQ(db->scalar("SELECT UserName FROM REQLOG"), "late");
    EXPECT_EQ(db->rows("REQLOG"), 1);
    EXPECT_EQ(db->rows("ERRUSE2"), 1);
    EXPECT_EQ(db->rows("ACCLOG"), 1);
    EXPECT_EQ(db->rows("CHALLOG2"), 1);

    TLogEmptier challenges(db->Hdbc1, Log::Challenge);
    challenges.empty(challenges.takeBound());
    EXPECT_EQ(db->rows("CHALLOG2"), 0);
    TLogEmptier none(db->Hdbc1, Log::Challenge);
    // An empty table gives the bound 0, and emptying up to 0 does not throw.
    EXPECT_EQ(none.takeBound(), 0);
    EXPECT_NO_THROW(none.empty(0));
    // The statement binds the bound as a parameter and touches no other log.
    EXPECT_EQ(TLogEmptier::statement(Log::Error), "DELETE FROM ERRUSE2 Where RequestID > 0 And RequestID <= ?");
}

QRS_BOTH_DRIVERS(LogQueries);
