/*
 * Remembers answers for 10 seconds under a key built from source address, port, identifier and
 * Request Authenticator. Two hash generations replace each other on size or age, and a mutex
 * guards both.
 */
#include "RadiusReplyCache.h"

QByteArray RadiusReplyCache::key(quint32 address, quint16 port, quint8 identifier, const QByteArray& authenticator)
{
    QByteArray k;
    k.reserve(7 + authenticator.size());
    // Address, then port, big-endian, then the identifier: 7 bytes before the authenticator, 23 in
    // all with a 16-byte one.
    for (int shift = 24; shift >= 0; shift -= 8) k.append(char(address >> shift));
    k.append(char(port >> 8));
    k.append(char(port));
    k.append(char(identifier));
    k.append(authenticator);
    return k;
}

std::optional<QByteArray> RadiusReplyCache::find(const QByteArray& key, qint64 nowMs)
{
    QMutexLocker l(&m_mutex);
    // The current generation is searched first. A key found there but expired returns nothing,
    // without looking in the previous generation.
    for (const QHash<QByteArray, Entry>* entries : {&m_current, &m_previous}) {
        const auto it = entries->constFind(key);
        if (it != entries->constEnd()) {
            if (it->expires <= nowMs) return std::nullopt;
            return it->answer;
        }
    }
    return std::nullopt;
}

void RadiusReplyCache::store(const QByteArray& key, const QByteArray& answer, qint64 nowMs)
{
    QMutexLocker l(&m_mutex);
    // Rotation happens at 32768 entries or 10000 ms after the current generation began. Entries
    // older than two generations are dropped wholesale.
    if (m_current.size() >= MaxEntries / 2 || nowMs - m_currentSince >= LifetimeMs) {
        // Under a flood answers are forgotten sooner: that only costs a re-evaluation.
        m_previous.swap(m_current);
        m_current = QHash<QByteArray, Entry>();
        m_current.reserve(MaxEntries / 2);
        m_currentSince = nowMs;
    }
    // A key stored again in the same generation replaces its earlier answer and expiry.
    m_current.insert(key, {answer, nowMs + LifetimeMs});
}
