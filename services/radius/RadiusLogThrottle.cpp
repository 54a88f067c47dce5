/*
 * Counts each source's requests in minutes that begin at its first request after the previous
 * minute ended, letting RequestsPerMinute through and only counting the rest. takeEnded reports a
 * minute with suppressed requests once a later request opens a new minute (queued in m_ended) or
 * once its time has passed.
 */
#include "RadiusLogThrottle.h"

#include <QMutexLocker>

bool RadiusLogThrottle::admit(quint32 source, qint64 nowMs)
{
    QMutexLocker l(&m_mutex);
    auto it = m_sources.find(source);
    if (it == m_sources.end()) {
        it = m_sources.insert(source, Minute{nowMs, 0, 0});
    } else if (nowMs - it->startMs >= MinuteMs) {
        if (it->suppressed) {
            m_ended.push_back({source, it->suppressed});
            m_nextEndMs = nowMs;  // due at once
        }
        *it = Minute{nowMs, 0, 0};
    }
    if (it->admitted < RequestsPerMinute) {
        ++it->admitted;
        return true;
    }
    // Only a minute's first suppressed request can move m_nextEndMs earlier, e.g. a minute begun
    // at 1000 ms sets it to at most 61000.
    if (it->suppressed++ == 0) {
        const qint64 end = it->startMs + MinuteMs;
        if (end < m_nextEndMs) m_nextEndMs = end;
    }
    return false;
}

std::vector<RadiusLogThrottle::Suppressed> RadiusLogThrottle::takeEnded(qint64 nowMs, bool all)
{
    std::vector<Suppressed> out;
    // Read without the lock: before m_nextEndMs no minute with suppressed requests has ended, so
    // most calls return here.
    if (!all && nowMs < m_nextEndMs) return out;
    QMutexLocker l(&m_mutex);
    out.swap(m_ended);
    qint64 next = std::numeric_limits<qint64>::max();
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const bool ended = nowMs - it->startMs >= MinuteMs;
        if (it->suppressed && (all || ended)) {
            out.push_back({it.key(), it->suppressed});
            it->suppressed = 0;
        }
        if (ended) {
            // Ended minutes are erased whether or not they had suppressed requests, so the table
            // holds only sources seen within the last minute.
            it = m_sources.erase(it);
            continue;
        }
        if (it->suppressed) next = qMin(next, it->startMs + MinuteMs);
        ++it;
    }
    m_nextEndMs = next;
    return out;
}
