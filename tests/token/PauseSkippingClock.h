#pragma once
// Real time for every wait on the reader, but the dialogue's long fixed
// pauses pass at once: the time-outs stay what they are on a real line,
// while a run against the simulator does not sit out its seconds of pauses.
#include "Clock.h"

#include <QCoreApplication>

class PauseSkippingClock : public RealClock {
public:
    static constexpr int kSkipFromMs = 500;
    PauseSkippingClock() { Clock::setInstance(this); }
    ~PauseSkippingClock() override { Clock::setInstance(nullptr); }

    qint64 nowMs() override { return RealClock::nowMs() + m_skipped; }
    void sleep(int ms) override
    {
        if (ms < kSkipFromMs) return RealClock::sleep(ms);
        m_skipped += ms;
        QCoreApplication::processEvents();
    }

private:
    qint64 m_skipped = 0;
};
