/*
 * Helpers shared by one service's workers: a monotonic millisecond clock, throttled counting of
 * dropped datagrams, a NAS table loaded on first need and retried at most once a second, a set of
 * reply-cache keys being answered, and the finishing of a response. clientsLoading guards the
 * table load and inFlightMutex the set.
 */
#include "RadiusShared.h"

#include "RadiusClients.h"
#include "RadiusDebugText.h"
#include "RadiusPacket.h"
#include "RadiusUserStore.h"

#include <chrono>

namespace {
constexpr quint64 DropLogInterval = 1000;
constexpr qint64 ClientsRetryMs = 1000;
}  // namespace

qint64 RadiusShared::nowMs()
{
    using namespace std::chrono;
    // steady_clock, so changing the wall clock cannot stretch or shorten the retry interval.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RadiusShared::countDrop(std::atomic<quint64>& counter, const QString& what)
{
    // Anybody can send to the port: the first drop of a kind is described,
    // then a count now and then, so nobody can fill the disk with log lines.
    const quint64 n = ++counter;
    if (!serviceLog) return;
    // The count rises even without a log; with DropLogInterval 1000, drops 1, 1000, 2000 and so on
    // are written.
    if (n == 1)
        serviceLog(what);
    else if (n % DropLogInterval == 0)
        serviceLog(QStringLiteral("%1 (%2 so far)").arg(what).arg(n));
}

bool RadiusShared::ensureClients(RadiusUserStore& store)
{
    if (clients->loaded()) return true;
    QMutexLocker l(&clientsLoading);
    // Checked again under the lock: another worker may have loaded the table while this one
    // waited.
    if (clients->loaded()) return true;
    const qint64 now = nowMs();
    if (now - clientsTriedAt < ClientsRetryMs) return false;
    // Stamped before trying, so a failed load also holds back further tries for ClientsRetryMs;
    // the initial -1000000 lets the first try through.
    clientsTriedAt = now;
    try {
        const QList<RadiusClient> list = store.loadClients();
        clients->setClients(list);
        if (serviceLog) serviceLog(QStringLiteral("%1 NAS client(s) read").arg(list.size()));
        return true;
    } catch (const RadiusStoreError& e) {
        if (serviceLog)
            serviceLog(QStringLiteral("cannot read the NAS table of data source \"%1\", no request is answered: %2")
                           .arg(settings.radiusDS, e.message()));
        return false;
    }
}

// Every true return must be matched by release, or later requests with that key keep being
// refused.
bool RadiusShared::claim(const QByteArray& key)
{
    QMutexLocker l(&inFlightMutex);
    if (inFlight.contains(key)) return false;
    inFlight.insert(key);
    return true;
}

void RadiusShared::release(const QByteArray& key)
{
    QMutexLocker l(&inFlightMutex);
    inFlight.remove(key);
}

void RadiusShared::finishResponse(const RadiusPacket& request, RadiusPacket& response) const
{
    response.identifier = request.identifier;
    // A proxy in front matches its replies by them, in their order.
    for (const RadiusAttribute& a : request.attributes)
        if (a.type == RadiusPacket::ProxyState) response.attributes.append(a);
}

void RadiusShared::debugSent(const QString& to, const QByteArray& wire) const
{
    if (!debug) return;
    RadiusPacket::DecodeError e;
    // Decoded with MaxSize rather than the setting, so any sent packet can be described; one that
    // fails to decode gets no debug line.
    const auto sent = RadiusPacket::decode(wire, RadiusPacket::MaxSize, &e);
    if (sent) debug(QStringLiteral("to %1: %2").arg(to, RadiusDebugText::describe(*sent)));
}
