#pragma once
// How many requests of each source get their log rows when nothing vouches
// for the sender: without a valid Message-Authenticator anyone who can send
// from a NAS's address makes rows, as many as packets. Each source has
// RequestsPerMinute of them in each of its minutes; the rest are only
// counted, and each minute that had any gives one summary. Thread-safe.
#include <QHash>
#include <QMutex>

#include <atomic>
#include <limits>
#include <vector>

class RadiusLogThrottle {
public:
    static constexpr int RequestsPerMinute = 300;
    static constexpr qint64 MinuteMs = 60000;

    struct Suppressed {
        quint32 source = 0;  // IPv4, host order
        quint64 count = 0;
    };

    // Whether a request of source at nowMs gets its rows; counted either way.
    bool admit(quint32 source, qint64 nowMs);
    // The sources whose minute has ended with requests left without rows;
    // every source with any when all is set (at a stop).
    std::vector<Suppressed> takeEnded(qint64 nowMs, bool all = false);

private:
    struct Minute {
        qint64 startMs = 0;
        int admitted = 0;
        quint64 suppressed = 0;
    };
    QMutex m_mutex;
    QHash<quint32, Minute> m_sources;
    std::vector<Suppressed> m_ended;  // minutes ended by a later request
    // When the first minute with suppressed requests ends: most batches need no lock.
    std::atomic<qint64> m_nextEndMs{std::numeric_limits<qint64>::max()};
};
