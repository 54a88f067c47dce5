#include "TokenChallenges.h"

#include <QRandomGenerator>

QString TokenChallenges::newChallenge()
{
    const quint32 n = QRandomGenerator::system()->bounded(100000000u);
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

QByteArray TokenChallenges::open(const QString& user, quint32 nas, const QString& challenge, qint64 nowMs)
{
    QByteArray state(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(state.data()), 4);
    QMutexLocker l(&m_mutex);
    if (m_open.size() >= MaxOpen) dropLapsed(nowMs);
    // Still full: one open challenge goes, whichever (finding the oldest
    // would cost a scan per request under a flood).
    if (m_open.size() >= MaxOpen) m_open.erase(m_open.begin());
    m_open.insert(state, {user, nas, challenge, nowMs + m_lifetime});
    return state;
}

bool TokenChallenges::take(const QByteArray& state, const QString& user, quint32 nas, qint64 nowMs,
                           QString* challenge)
{
    QMutexLocker l(&m_mutex);
    const auto it = m_open.find(state);
    if (it == m_open.end()) return false;
    const Entry e = *it;
    m_open.erase(it);
    // Another NAS that learnt the State (it travels in clear) cannot use it.
    if (e.expires <= nowMs || e.user != user || e.nas != nas) return false;
    *challenge = e.challenge;
    return true;
}

void TokenChallenges::dropLapsed(qint64 nowMs)
{
    for (auto it = m_open.begin(); it != m_open.end();)
        it = it->expires <= nowMs ? m_open.erase(it) : std::next(it);
}
