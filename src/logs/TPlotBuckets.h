#pragma once
// The time buckets of a usage plot and the stepping between plots. Buckets
// are half-open, [start, start of the next one), so every entry falls in
// exactly one: an entry at 10:15:00 and one at 10:15:59.9 both count for
// 10:15. Stepping walks the real calendar. Times carry no zone (Qt::UTC is
// used as a plain clock): they are compared with the times as logged.
#include <QDateTime>
#include <QList>
#include <QString>

enum class TPlotKind { Hour = 0, Day = 1, Month = 2 };

// The count axis: from 0 to max in steps of step, both whole numbers.
struct TCountScale {
    qint64 max;
    qint64 step;
};

struct TPlotBucket {
    QDateTime lower;  // included
    QDateTime upper;  // excluded
};

class TPlotBuckets {
public:
    // Hour: the 60 minutes of start's hour; day: the 24 hours of its date;
    // month: every day of its month (28 to 31).
    static QList<TPlotBucket> buckets(TPlotKind kind, const QDateTime& start);
    // Hour: one hour on, minutes and seconds kept; day: the next day at 00:00;
    // month: the same day of the next month (its last day when the month is
    // shorter) at 00:00.
    static QDateTime next(TPlotKind kind, const QDateTime& start);
    static QDateTime previous(TPlotKind kind, const QDateTime& start);

    // The window caption of a drawn plot.
    static QString caption(TPlotKind kind, const QDateTime& start);
    // Label format of the time axis (Qt pattern), its step in seconds and the
    // label angle.
    static QString axisFormat(TPlotKind kind);
    static int axisStepSeconds(TPlotKind kind);
    static int axisLabelAngle(TPlotKind kind);

    // Ticks on whole numbers (a count has no fractions): a step of 1, 2 or 5
    // times a power of ten giving at most MaxCountTicks steps up to the
    // highest count, and at least one step.
    static constexpr int MaxCountTicks = 10;
    static TCountScale countScale(qint64 highest);

private:
    static QDateTime step(TPlotKind kind, const QDateTime& start, int direction);
};
