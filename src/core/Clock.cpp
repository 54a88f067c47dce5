/*
 * Supplies the clock behind Clock::instance(). A process-wide override wins when one is set;
 * otherwise one RealClock serves everyone. ManualClock's counters move only through sleep() and
 * advance().
 */
#include "Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
Clock* g_override = nullptr;
}

Clock& Clock::instance()
{
    static RealClock real;
    return g_override ? *g_override : real;
}

void Clock::setInstance(Clock* c) { g_override = c; }

qint64 RealClock::nowMs()
{
    // The timer starts on the first call, so monotonic times count from the first nowMs() in the
    // process.
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}

qint64 RealClock::epochMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void RealClock::sleep(int ms)
{
    if (ms <= 0) return;
    // Without an application object there is no event loop to run, so the thread blocks instead.
    if (!QCoreApplication::instance()) {
        QThread::msleep(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ManualClock::sleep(int ms)
{
    // Negative waits count as zero, so the clock never runs backwards.
    if (ms < 0) ms = 0;
    m_now += ms;
    m_epoch += ms;
    m_slept += ms;
    if (onSleep) onSleep(ms);
}
