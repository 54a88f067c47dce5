#pragma once
// Recent answers by request (source address and port, identifier, Request
// Authenticator): a NAS that retransmits a request whose answer was lost gets
// the same answer again instead of a second evaluation, which would find a
// token's State already used (RFC 2865 duplicate detection). Thread-safe.
#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <optional>

class RadiusReplyCache {
public:
    static constexpr qint64 LifetimeMs = 10000;
    static constexpr int MaxEntries = 65536;

    static QByteArray key(quint32 address, quint16 port, quint8 identifier, const QByteArray& authenticator);
    std::optional<QByteArray> find(const QByteArray& key, qint64 nowMs);
    void store(const QByteArray& key, const QByteArray& answer, qint64 nowMs);

private:
    struct Entry {
        QByteArray answer;
        qint64 expires = 0;
    };
    QMutex m_mutex;
    // Two generations: a new one starts when the current is half of
    // MaxEntries or a lifetime old, and the one before it is forgotten, so
    // no store ever scans the entries.
    QHash<QByteArray, Entry> m_current, m_previous;
    qint64 m_currentSince = 0;
};
