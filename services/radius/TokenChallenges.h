#pragma once
// Open token challenges: the State sent with an Access-Challenge names the
// user, the NAS it was sent to and the challenge. A State is taken once and
// lapses after a time. Thread-safe.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

class TokenChallenges {
public:
    static constexpr qint64 DefaultLifetimeMs = 60000;
    // Beyond this many open challenges the lapsed ones go, then any one, so a
    // flood of requests cannot grow the table without end.
    static constexpr int MaxOpen = 100000;

    explicit TokenChallenges(qint64 lifetimeMs = DefaultLifetimeMs) : m_lifetime(lifetimeMs) {}

    // A fresh random challenge of 8 decimal digits (the block the token
    // enciphers). Full and reduced display formats get the same challenge;
    // they differ only in what the token shows.
    static QString newChallenge();
    // Opens a challenge for the user asking through the NAS at that address
    // (IPv4, host order); returns the State to send.
    QByteArray open(const QString& user, quint32 nas, const QString& challenge, qint64 nowMs);
    // The challenge a State names for that user and NAS, removed at once.
    // False when unknown, already used, lapsed or opened for another user or
    // through another NAS.
    bool take(const QByteArray& state, const QString& user, quint32 nas, qint64 nowMs, QString* challenge);

private:
    struct Entry {
        QString user;
        quint32 nas = 0;
        QString challenge;
        qint64 expires = 0;
    };
    void dropLapsed(qint64 nowMs);

    qint64 m_lifetime;
    QMutex m_mutex;
    QHash<QByteArray, Entry> m_open;
};
