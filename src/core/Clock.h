#pragma once
// Every wait of the console (service start/stop pauses, serial and socket
// time-outs, polls) goes through Clock::instance(), so tests can drive time.
#include <QtGlobal>
#include <functional>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale.
    virtual qint64 nowMs() = 0;
    // The calendar time, milliseconds since 1970-01-01 UTC (expiry dates, log times).
    virtual qint64 epochMs() = 0;
    // Waits ms milliseconds while window messages keep being processed.
    virtual void sleep(int ms) = 0;

    static Clock& instance();
    static void setInstance(Clock* c);  // nullptr restores the real clock; not owned
};

class RealClock : public Clock {
public:
    qint64 nowMs() override;
    qint64 epochMs() override;
    void sleep(int ms) override;
};

// A clock that only moves when told: sleep() advances it at once and then runs
// onSleep, where a test can change the world the waiting code looks at.
class ManualClock : public Clock {
public:
    qint64 nowMs() override { return m_now; }
    qint64 epochMs() override { return m_epoch; }
    void sleep(int ms) override;
    void advance(qint64 ms)
    {
        m_now += ms;
        m_epoch += ms;
    }
    void setEpochMs(qint64 ms) { m_epoch = ms; }

    std::function<void(int ms)> onSleep;
    qint64 totalSlept() const { return m_slept; }

private:
    qint64 m_now = 1000000;
    qint64 m_epoch = 1700000000000;  // 2023-11-14 22:13:20 UTC
    qint64 m_slept = 0;
};
