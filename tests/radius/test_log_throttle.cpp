// The per-source budget of log rows for requests nobody vouches for: each
// minute of a source, what gets rows, what is counted and when its summary
// is due.
#include "RadiusLogThrottle.h"

#include <gtest/gtest.h>

namespace {
constexpr int Budget = RadiusLogThrottle::RequestsPerMinute;
constexpr qint64 Minute = RadiusLogThrottle::MinuteMs;
constexpr quint32 A = 0x0A000001, B = 0x0A000002;

// How many of n requests of source at time t got rows.
int admitted(RadiusLogThrottle& t, quint32 source, qint64 at, int n)
{
    int yes = 0;
    for (int i = 0; i < n; ++i) yes += t.admit(source, at) ? 1 : 0;
    return yes;
}
}  // namespace

TEST(LogThrottle, EachSourceHasItsBudgetPerMinuteAndOneSummaryForTheRest)
{
    RadiusLogThrottle t;
    EXPECT_EQ(admitted(t, A, 1000, Budget + 5), Budget);
    EXPECT_EQ(admitted(t, B, 2000, Budget), Budget) << "another source has its own budget";
    EXPECT_TRUE(t.takeEnded(1000 + Minute - 1).empty()) << "A's minute is not over";

    // A's minute ends: its summary is due, B has nothing to say.
    auto ended = t.takeEnded(1000 + Minute);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].source, A);
    EXPECT_EQ(ended[0].count, 5u);
    EXPECT_TRUE(t.takeEnded(1000 + Minute).empty()) << "once";

    // A new minute, a new budget.
    EXPECT_EQ(admitted(t, A, 1000 + Minute + 1, Budget + 2), Budget);
    // A request after that minute ends it: its summary comes at the next look.
    EXPECT_TRUE(t.admit(A, 1000 + 2 * Minute + 5));
    ended = t.takeEnded(1000 + 2 * Minute + 5);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].count, 2u);

    // At a stop every count so far is given, ended or not.
    EXPECT_EQ(admitted(t, B, 2000 + Minute, Budget + 7), Budget);
    ended = t.takeEnded(2000 + Minute + 1, true);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].source, B);
    EXPECT_EQ(ended[0].count, 7u);
}
