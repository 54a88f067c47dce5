// Buckets and stepping of the usage plots, without a database: half-open
// buckets that cover the plotted span exactly, and steps on the real calendar.
#include "TPlotBuckets.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {
// plain() parses ISO text that may carry milliseconds and rebuilds it with the same date and time
// fields marked as UTC. The fields are kept, not converted, so expected and computed instants
// compare without any local-zone shift.
QDateTime plain(const char* text)
{
    const QDateTime d = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    return QDateTime(d.date(), d.time(), Qt::UTC);
}
}  // namespace

TEST(PlotBuckets, EachKindCoversItsSpanWithoutGapsOrOverlaps)
{
    // Each row gives the kind, a start instant inside the span, the expected bucket count, the
    // lower bound of the first bucket and the upper bound of the last one.
    struct Case {
        TPlotKind kind;
        const char* start;
        int points;
        const char* first;
        const char* end;
    };
    // A start is floored to its span: 10:37:12 in Hour gives 60 buckets from 10:00 to 11:00. Month
    // follows the real month length, with 29 buckets for February 2024 against 28 for 2023. A
    // month's last second, and a start at midnight on its last day, still land in that month.
    const Case cases[] = {
        {TPlotKind::Hour, "2024-03-15T10:37:12", 60, "2024-03-15T10:00:00", "2024-03-15T11:00:00"},
        {TPlotKind::Day, "2024-03-15T10:37:12", 24, "2024-03-15T00:00:00", "2024-03-16T00:00:00"},
        {TPlotKind::Month, "2024-02-10T08:00:00", 29, "2024-02-01T00:00:00", "2024-03-01T00:00:00"},
        {TPlotKind::Month, "2023-02-10T08:00:00", 28, "2023-02-01T00:00:00", "2023-03-01T00:00:00"},
        {TPlotKind::Month, "2024-01-31T23:59:59", 31, "2024-01-01T00:00:00", "2024-02-01T00:00:00"},
        {TPlotKind::Month, "2024-04-30T00:00:00", 30, "2024-04-01T00:00:00", "2024-05-01T00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const QList<TPlotBucket> b = TPlotBuckets::buckets(c.kind, plain(c.start));
        ASSERT_EQ(b.size(), c.points);
        EXPECT_EQ(b.front().lower, plain(c.first));
        EXPECT_EQ(b.back().upper, plain(c.end));
        // Each lower bound must equal the previous upper bound. Together with the two checked
        // ends, this proves the half-open buckets cover the span with no gap or overlap.
        for (int i = 1; i < b.size(); ++i) EXPECT_EQ(b[i].lower, b[i - 1].upper);
    }
}

TEST(PlotBuckets, AnEntryAtTheStartOfAMinuteAndOneJustBeforeItsEndShareItsBucket)
{
    const QList<TPlotBucket> b = TPlotBuckets::buckets(TPlotKind::Hour, plain("2024-03-15T10:40:00"));
    // bucketOf returns the index of the one bucket holding x by the rule lower <= x < upper, or -1
    // if none does. A second match fails the test, so overlapping buckets would show up here.
    auto bucketOf = [&](const QDateTime& x) {
        int found = -1;
        for (int i = 0; i < b.size(); ++i)
            if (b[i].lower <= x && x < b[i].upper) {
                EXPECT_EQ(found, -1) << "in two buckets";
                found = i;
            }
        return found;
    };
    // Hour buckets start at 10:00, so 10:15:00 falls in index 15. 10:15:59.900 stays there because
    // the upper bound 10:16:00 is excluded, and 10:16:00 itself opens bucket 16.
    EXPECT_EQ(bucketOf(plain("2024-03-15T10:15:00")), 15);
    EXPECT_EQ(bucketOf(plain("2024-03-15T10:15:59.900")), 15);
    EXPECT_EQ(bucketOf(plain("2024-03-15T10:16:00")), 16);
}

TEST(PlotBuckets, StepsWalkTheRealCalendar)
{
    struct Case {
        TPlotKind kind;
        const char* from;
        const char* next;
        const char* previous;
    };
    // Hour steps keep minutes and seconds across a month end, the leap day and the year end. Day
    // and Month steps truncate to midnight. Month from January 31, 2024 goes to February 29, the
    // last day of the shorter month, and back to December 31. December 15 keeps the 15th into the
    // next year.
    const Case cases[] = {
        {TPlotKind::Hour, "2024-01-31T23:00:00", "2024-02-01T00:00:00", "2024-01-31T22:00:00"},
        {TPlotKind::Hour, "2024-03-01T00:20:05", "2024-03-01T01:20:05", "2024-02-29T23:20:05"},
        {TPlotKind::Hour, "2023-12-31T23:10:00", "2024-01-01T00:10:00", "2023-12-31T22:10:00"},
        {TPlotKind::Day, "2024-01-30T15:00:00", "2024-01-31T00:00:00", "2024-01-29T00:00:00"},
        {TPlotKind::Day, "2024-03-01T15:00:00", "2024-03-02T00:00:00", "2024-02-29T00:00:00"},
        {TPlotKind::Month, "2024-01-31T15:00:00", "2024-02-29T00:00:00", "2023-12-31T00:00:00"},
        {TPlotKind::Month, "2024-12-15T15:00:00", "2025-01-15T00:00:00", "2024-11-15T00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(TPlotBuckets::next(c.kind, plain(c.from)), plain(c.next));
        EXPECT_EQ(TPlotBuckets::previous(c.kind, plain(c.from)), plain(c.previous));
    }
}

TEST(PlotBuckets, CaptionsAndAxes)
{
    const QDateTime start = plain("2024-03-05T14:37:00");
    // The Hour caption floors 14:37 to its hour and prints it on a 12-hour clock, as 2:00:00 PM.
    // Days are printed with two digits.
    EXPECT_EQ(TPlotBuckets::caption(TPlotKind::Hour, start),
              "Number of request for the Hour of 2:00:00 PM, for March 05, 2024");
    EXPECT_EQ(TPlotBuckets::caption(TPlotKind::Day, start), "Number of request for March 05, 2024");
    EXPECT_EQ(TPlotBuckets::caption(TPlotKind::Month, start), "Number of request for March, 2024");
    // Axis steps are 600 seconds for Hour, 3600 for Day and 86400 for Month. Month labels are
    // turned to 270 while Hour labels stay at 0.
    EXPECT_EQ(TPlotBuckets::axisStepSeconds(TPlotKind::Hour), 600);
    EXPECT_EQ(TPlotBuckets::axisStepSeconds(TPlotKind::Day), 3600);
    EXPECT_EQ(TPlotBuckets::axisStepSeconds(TPlotKind::Month), 86400);
    EXPECT_EQ(TPlotBuckets::axisLabelAngle(TPlotKind::Month), 270);
    EXPECT_EQ(TPlotBuckets::axisLabelAngle(TPlotKind::Hour), 0);
}

TEST(PlotBuckets, CountTicksAreWholeNumbersFromZero)
{
    const struct {
        qint64 highest, max, step;
    } cases[] = {
        {0, 1, 1},    {1, 1, 1},     {2, 2, 1},        {10, 10, 1},         {11, 12, 2},
        {23, 25, 5},  {100, 100, 10}, {1234, 1400, 200}, {70001, 80000, 10000}, {65536, 70000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        const TCountScale s = TPlotBuckets::countScale(c.highest);
        EXPECT_EQ(s.max, c.max);
        EXPECT_EQ(s.step, c.step);
        // Whatever the case, the top must be a whole multiple of the step, and the tick count must
        // stay within MaxCountTicks.
        EXPECT_EQ(s.max % s.step, 0);
        EXPECT_LE(s.max / s.step, TPlotBuckets::MaxCountTicks);
    }
}
