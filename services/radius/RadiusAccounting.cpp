/*
 * Answers a batch of Accounting-Request datagrams in three steps. admit decodes each datagram and
 * drops anything malformed, blocked, from an unknown NAS or with a wrong authenticator. It answers
 * retransmissions from the reply cache and claims the cache key for the rest. record writes all
 * wanted events to the session store together, and one by one after a failure. Then each recorded
 * request gets a signed Accounting-Response in its batch slot and in the cache. Unrecorded
 * requests get no answer, and every claimed key is released.
 */
#include "RadiusAccounting.h"

#include "Clock.h"
#include "RadiusClients.h"
#include "RadiusDebugText.h"
#include "RadiusSecurity.h"

#include <QHostAddress>

namespace {
// Only a four-byte value counts, read big-endian: bytes 00 00 01 2C give 300. An absent value or
// any other length gives 0 with present false.
quint32 integerValue(const RadiusPacket& p, quint8 type, bool* present)
{
    const QByteArray v = p.value(type);
    *present = v.size() == 4;
    if (!*present) return 0;
    return (quint32(quint8(v[0])) << 24) | (quint32(quint8(v[1])) << 16) | (quint32(quint8(v[2])) << 8)
           | quint32(quint8(v[3]));
}
}  // namespace

// slot points back into the batch, so the answer goes to the datagram the request came from.
struct RadiusAccounting::Request {
    size_t slot = 0;
    RadiusPacket packet;
    RadiusClient client;
    QString address;
    QByteArray key;     // in the reply cache
    bool store = true;  // false: answered without a record (a status this service keeps nothing for)
    RadiusAcctEvent event;
    bool recorded = false;
};

RadiusAccounting::RadiusAccounting(RadiusShared& shared)
    : m_shared(shared), m_clientsStore(shared.settings), m_sessions(shared.settings)
{
}

RadiusAccounting::~RadiusAccounting() = default;

void RadiusAccounting::handleBatch(std::vector<RadiusDatagram>& batch)
{
    std::vector<Request> waiting;
    waiting.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        Request r;
        r.slot = i;
        // A datagram rejected here may still carry an answer, because admit sets it for a cached
        // retransmission.
        if (admit(batch[i], r)) waiting.push_back(std::move(r));
    }
    if (waiting.empty()) return;
    record(waiting);
    const qint64 now = RadiusShared::nowMs();
    // The answer is stored in the cache before the key is released. A request left unrecorded is
    // released without an answer, so the NAS's retry can claim it again.
    for (Request& r : waiting) {
        if (r.recorded) {
            QByteArray& out = batch[r.slot].answer;
            out = respond(r);
            m_shared.replies.store(r.key, out, now);
        }
        m_shared.release(r.key);
    }
}

bool RadiusAccounting::admit(RadiusDatagram& d, Request& r)
{
    const QHostAddress from(d.address);
    r.address = from.toString();
    const auto source = [&] { return QStringLiteral("%1:%2").arg(r.address).arg(d.port); };

    RadiusPacket::DecodeError error;
    const auto packet = RadiusPacket::decode(d.bytes, m_shared.settings.packetLength, &error);
    if (!packet) {
        m_shared.countDrop(m_shared.malformed, QStringLiteral("malformed packet from %1 dropped: %2")
                                                   .arg(source(), RadiusPacket::errorText(error)));
        return false;
    }
    r.packet = *packet;
    if (r.packet.code != RadiusPacket::AccountingRequest) {
        m_shared.countDrop(m_shared.malformed, QStringLiteral("packet of code %1 from %2 dropped: not an Accounting-Request")
                                                   .arg(r.packet.code)
                                                   .arg(source()));
        return false;
    }
    if (m_shared.clients->isBlocked(from)) {
        m_shared.countDrop(m_shared.blocked, QStringLiteral("request from blocked address %1 dropped").arg(source()));
        return false;
    }
    if (!m_shared.ensureClients(m_clientsStore)) {
        ++m_shared.databaseFailures;
        return false;
    }
    if (!m_shared.clients->find(from, &r.client)) {
        m_shared.countDrop(m_shared.unknownSource, QStringLiteral("request from unknown NAS %1 dropped").arg(source()));
        return false;
    }
    if (m_shared.debug)
        m_shared.debug(QStringLiteral("from %1 (%2): %3").arg(source(), r.client.name, RadiusDebugText::describe(r.packet)));
    // Only the NAS's secret makes this authenticator: anything else is forged or misconfigured.
    if (!RadiusSecurity::checkAccountingRequest(d.bytes, r.client.key)) {
        ++m_shared.errorsSeen;
        m_shared.countDrop(m_shared.badAuthenticator,
                           QStringLiteral("Accounting-Request from %1 with a wrong Request Authenticator (is the "
                                          "shared secret the NAS's?) dropped")
                               .arg(source()));
        return false;
    }
    // The key covers address, port, identifier and authenticator, so a request that differs in any
    // of them gets its own cache entry.
    r.key = RadiusReplyCache::key(d.address, d.port, r.packet.identifier, r.packet.authenticator);
    if (const auto again = m_shared.replies.find(r.key, RadiusShared::nowMs())) {
        if (m_shared.debug) m_shared.debug(QStringLiteral("retransmission: the same answer again"));
        d.answer = *again;
        return false;
    }
    // A copy another worker (or this batch) is recording now: the NAS's next try finds its answer.
    if (!m_shared.claim(r.key)) {
        if (m_shared.debug) m_shared.debug(QStringLiteral("retransmission of a request being recorded: no answer yet"));
        return false;
    }
    bool present = false;
    const quint32 status = integerValue(r.packet, AcctStatusType, &present);
    // Used only after the claim above, so it releases the key before counting the drop. It returns
    // false so that callers can return its result directly.
    const auto malformed = [&](const QString& why) {
        m_shared.release(r.key);
        m_shared.countDrop(m_shared.malformed, QStringLiteral("Accounting-Request from %1 dropped: %2").arg(source(), why));
        return false;
    };
    if (!present) return malformed(QStringLiteral("no Acct-Status-Type"));
    RadiusAcctEvent& e = r.event;
    e.nas = r.client.address;
    e.user = QString::fromUtf8(r.packet.value(RadiusPacket::UserName));
    e.sessionId = QString::fromUtf8(r.packet.value(AcctSessionId));
    bool hasDelay = false, hasTime = false;
    const quint32 delay = integerValue(r.packet, AcctDelayTime, &hasDelay);
    e.sessionTime = integerValue(r.packet, AcctSessionTime, &hasTime);
    // The event time is the current time in seconds less Acct-Delay-Time: at 1000000 s with a
    // delay of 30 it is 999970. Without the attribute, the delay is 0.
    e.at = Clock::instance().epochMs() / 1000 - delay;
    switch (status) {
    case Start: e.kind = RadiusAcctEvent::Start; break;
    case Stop: e.kind = RadiusAcctEvent::Stop; break;
    case InterimUpdate: e.kind = RadiusAcctEvent::Interim; break;
    case AccountingOn:
    case AccountingOff: e.kind = RadiusAcctEvent::NasRestart; break;
    default:
        // Tunnel and failure records (RFC 2867): acknowledged, nothing kept of them.
        r.store = false;
        break;
    }
    // A session id is required only for stored Start, Stop and Interim events; NasRestart events
    // and unstored statuses may lack it.
    if (r.store && e.kind != RadiusAcctEvent::NasRestart && e.sessionId.isEmpty())
        return malformed(QStringLiteral("no Acct-Session-Id"));
    if (e.kind == RadiusAcctEvent::Stop) e.attributes = r.packet.attributes;
    return true;
}

// Unstored requests are marked recorded at once so they are still acknowledged. All events go to
// the store in one call. If that throws and there was more than one event, each unrecorded request
// is tried alone, so one bad record still lets the others be answered.
void RadiusAccounting::record(std::vector<Request>& waiting)
{
    std::vector<const RadiusAcctEvent*> events;
    for (Request& r : waiting) {
        if (r.store)
            events.push_back(&r.event);
        else
            r.recorded = true;
    }
    if (events.empty()) return;
    const auto fail = [&](const RadiusStoreError& e) {
        m_shared.countDrop(m_shared.databaseFailures,
                           QStringLiteral("cannot record accounting in data source \"%1\", requests are not answered: %2")
                               .arg(m_shared.settings.radiusDS, e.message()));
    };
    try {
        m_sessions.record(events);
        for (Request& r : waiting) r.recorded = true;
    } catch (const RadiusStoreError& e) {
        fail(e);
        if (events.size() == 1) return;
        for (Request& r : waiting) {
            if (r.recorded) continue;
            try {
                m_sessions.record({&r.event});
                r.recorded = true;
            } catch (const RadiusStoreError& again) {
                fail(again);
            }
        }
        return;
    }
    // exchange resets the failure count and returns the old value, so the message is logged only
    // on the first batch success after failures; the one-by-one path returns before this.
    if (m_shared.databaseFailures.exchange(0) && m_shared.serviceLog)
        m_shared.serviceLog(QStringLiteral("accounting is recorded again"));
}

QByteArray RadiusAccounting::respond(const Request& r)
{
    RadiusPacket response;
    response.code = RadiusPacket::AccountingResponse;
    m_shared.finishResponse(r.packet, response);
    // Signed with the request's authenticator and the NAS's secret.
    const QByteArray wire = RadiusSecurity::signAccountingResponse(response, r.packet.authenticator, r.client.key);
    m_shared.debugSent(r.address, wire);
    return wire;
}
