/*
 * Computes the buckets, stepping, caption, axis settings and count scale that TPlotFrm::Draw uses
 * for one plot. Every function is static and works on the zone-free clock values built by at.
 */
#include "TPlotBuckets.h"

#include "TDateText.h"

#include <QLocale>

#include <algorithm>

namespace {
QDateTime at(const QDate& d, int hour = 0, int minute = 0)
{
    return QDateTime(d, QTime(hour, minute), Qt::UTC);
}
}  // namespace

QList<TPlotBucket> TPlotBuckets::buckets(TPlotKind kind, const QDateTime& start)
{
    QList<TPlotBucket> out;
    const QDate date = start.date();
    switch (kind) {
    case TPlotKind::Hour: {
        // The hour is truncated: a start of 10:37:12 gives buckets from 10:00–10:01 up to
        // 10:59–11:00.
        const QDateTime hour = at(date, start.time().hour());
        for (int i = 0; i < 60; ++i) out.append({hour.addSecs(60 * i), hour.addSecs(60 * (i + 1))});
        break;
    }
    case TPlotKind::Day:
        for (int i = 0; i < 24; ++i) out.append({at(date).addSecs(3600 * i), at(date).addSecs(3600 * (i + 1))});
        break;
    case TPlotKind::Month: {
        const QDate first(date.year(), date.month(), 1);
        // A 30-day month gives 30 buckets, the last ending at midnight on the next month's first
        // day.
        for (int i = 0; i < date.daysInMonth(); ++i) out.append({at(first.addDays(i)), at(first.addDays(i + 1))});
        break;
    }
    }
    return out;
}

QDateTime TPlotBuckets::step(TPlotKind kind, const QDateTime& start, int direction)
{
    // The start is reread as a plain clock, so the hour step adds seconds with no daylight-saving
    // jump; 23:30 steps to 00:30 of the next day.
    const QDateTime plain(start.date(), start.time(), Qt::UTC);
    switch (kind) {
    case TPlotKind::Hour: return plain.addSecs(3600 * direction);
    case TPlotKind::Day: return at(start.date().addDays(direction));
    // Clamping is not undone later: January 31 steps to the end of February, and the next step
    // keeps that day, for example February 28 to March 28.
    case TPlotKind::Month: return at(start.date().addMonths(direction));  // clamps to the month's last day
    }
    return plain;
}

QDateTime TPlotBuckets::next(TPlotKind kind, const QDateTime& start) { return step(kind, start, 1); }
QDateTime TPlotBuckets::previous(TPlotKind kind, const QDateTime& start) { return step(kind, start, -1); }

QString TPlotBuckets::caption(TPlotKind kind, const QDateTime& start)
{
    const QDate d = start.date();
    switch (kind) {
    case TPlotKind::Hour:
        // The long time form of an English clock, for the hour's start.
        return QStringLiteral("Number of request for the Hour of ") +
               QLocale::c().toString(QTime(start.time().hour(), 0), QStringLiteral("h:mm:ss AP")) +
               QStringLiteral(", for ") + TDateText::format(d, QStringLiteral("mmmm dd, yyyy"));
    case TPlotKind::Day:
        // TDateText::format turns the m letters into Qt's M, and the day always has two digits, as
        // in "March 05".
        return QStringLiteral("Number of request for ") + TDateText::format(d, QStringLiteral("mmmm dd, yyyy"));
    case TPlotKind::Month:
        return QStringLiteral("Number of request for ") + TDateText::format(d, QStringLiteral("mmmm, yyyy"));
    }
    return QString();
}

QString TPlotBuckets::axisFormat(TPlotKind kind)
{
    // "h:nn:ss am/pm" and "mmm, dd, yyyy" in Qt's letters.
    return kind == TPlotKind::Month ? QStringLiteral("MMM, dd, yyyy") : QStringLiteral("h:mm:ss ap");
}

int TPlotBuckets::axisStepSeconds(TPlotKind kind)
{
    switch (kind) {
    // Draw divides the axis range by this to get its tick count: an hour gives 3600/600 + 1 = 7
    // ticks, a day 25, and a 30-day month 30.
    case TPlotKind::Hour: return 600;
    case TPlotKind::Day: return 3600;
    case TPlotKind::Month: return 86400;
    }
    return 3600;
}

int TPlotBuckets::axisLabelAngle(TPlotKind kind) { return kind == TPlotKind::Month ? 270 : 0; }

TCountScale TPlotBuckets::countScale(qint64 highest)
{
    qint64 step = 1;
    for (qint64 decade = 1;; decade *= 10) {
        const qint64 steps[] = {decade, 2 * decade, 5 * decade};
        // s fits when the rounded-up number of steps up to highest is at most MaxCountTicks. For
        // 37, a step of 1 gives 37 and 2 gives 19, both too many; 5 gives 8, so the step is 5 and
        // max is 40.
        const auto fits = [highest](qint64 s) { return (highest + s - 1) / s <= MaxCountTicks; };
        const auto found = std::find_if(std::begin(steps), std::end(steps), fits);
        if (found != std::end(steps)) {
            step = *found;
            break;
        }
    }
    // A highest of 0 still gets one step, so the axis runs from 0 to 1.
    const qint64 max = std::max<qint64>(1, (highest + step - 1) / step) * step;
    return {max, step};
}
