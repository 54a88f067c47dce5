#include "RadiusReplyCache.h"

QByteArray RadiusReplyCache::key(quint32 address, quint16 port, quint8 identifier, const QByteArray& authenticator)
{
    QByteArray k;
    k.reserve(7 + authenticator.size());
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
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd() || it->expires <= nowMs) return std::nullopt;
    return it->answer;
}

void RadiusReplyCache::store(const QByteArray& key, const QByteArray& answer, qint64 nowMs)
{
    QMutexLocker l(&m_mutex);
    if (m_entries.size() >= MaxEntries) {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->expires <= nowMs ? m_entries.erase(it) : std::next(it);
        // Still full under a flood: forgetting answers only costs a re-evaluation.
        if (m_entries.size() >= MaxEntries) m_entries.clear();
    }
    m_entries.insert(key, {answer, nowMs + LifetimeMs});
}
