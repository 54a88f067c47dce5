#pragma once
// What the workers of one RADIUS service share: its settings, the NAS clients
// and blocked list, the answers to repeat for retransmissions, the logs, and
// the steps both services take with a request before looking at its kind.
#include "RadiusLogThrottle.h"
#include "RadiusReplyCache.h"
#include "RadiusSettings.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>

class RadiusAttackAlarm;
class RadiusClients;
class RadiusLogWriter;
class RadiusPacket;
class RadiusUserStore;
class TokenChallenges;
struct RadiusClient;

struct RadiusShared {
    RadiusSettings settings;
    RadiusClients* clients = nullptr;
    TokenChallenges* challenges = nullptr;
    RadiusLogWriter* logWriter = nullptr;              // none: nothing is logged to the tables
    RadiusAttackAlarm* attack = nullptr;               // none: errors raise no alarm
    std::function<void(const QString&)> serviceLog;    // the service's log file
    std::function<void(const QString&)> debug;         // set in debug mode: each request and answer
    RadiusReplyCache replies;
    QMutex clientsLoading;
    // When each dropped source last got an error row of each kind.
    QMutex dropRowsMutex;
    QHash<quint64, qint64> dropRowsAt;
    // Rows of requests nobody vouched for, per source.
    RadiusLogThrottle unverifiedRows;
    // Requests (reply cache keys) a worker is answering now: a copy that
    // arrives meanwhile at another worker waits for the NAS's next try.
    QMutex inFlightMutex;
    QSet<QByteArray> inFlight;
    // Every error, with a row or not (a switch off, a throttled source): what an attack check counts.
    std::atomic<quint64> errorsSeen{0};
    std::atomic<qint64> clientsTriedAt{-1000000};
    std::atomic<quint64> malformed{0}, unknownSource{0}, blocked{0}, databaseFailures{0}, badAuthenticator{0};

    static qint64 nowMs();
    // Counts a dropped datagram; the service log gets the first of a kind and then a count now and then.
    void countDrop(std::atomic<quint64>& counter, const QString& what);
    // The NAS table, read through store when it is not yet (at most once a second).
    bool ensureClients(RadiusUserStore& store);
    // A packet claims a place in inFlight; false when another worker holds it.
    bool claim(const QByteArray& key);
    void release(const QByteArray& key);
    // The response's identifier and Proxy-State attributes (RFC 2865 5.33)
    // taken from the request; the debug line of what is sent, in debug mode.
    void finishResponse(const RadiusPacket& request, RadiusPacket& response) const;
    void debugSent(const QString& to, const QByteArray& wire) const;
};
