/*
 * Answers the Access-Requests of one batch of datagrams. admit decodes each one and drops it when
 * malformed, from a blocked address, from an unknown NAS or wrongly signed; it answers
 * Status-Server and cached retransmissions at once and links a copy inside the batch to its first
 * slot. answerBatch reads all named users in one database call, plus the open sessions of those
 * found; answer checks the token, PAP or CHAP credentials and the check items, then accept builds
 * the reply attributes. Log rows gather in m_logRows with an unverified request's slot beside
 * each, are trimmed by limitUnverifiedRows and are written once per batch in handleBatch.
 */
#include "RadiusAuthenticator.h"

#include "Clock.h"
#include "RadiusAttackAlarm.h"
#include "RadiusClients.h"
#include "RadiusDebugText.h"
#include "RadiusLogWriter.h"
#include "RadiusSchema.h"
#include "RadiusSecurity.h"
#include "RadiusSessionStore.h"
#include "RadiusValue.h"
#include "TDescrypt.h"
#include "TStoredForm.h"
#include "TokenChallenges.h"
#include "VendorLayout.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <chrono>

namespace {
// A source that is dropped again for the same error within this time adds to the counters but gets
// no further log row.
constexpr qint64 DropRowIntervalMs = 60000;
// Bound on the entries of the shared dropRowsAt table.
constexpr int MaxDropSources = 10000;
// The expiry check item of classic users files (RFC 2865 leaves 21 unassigned).
constexpr int ExpirationEncoding = 21;

bool isExpiration(const RadiusAttributeRow& r)
{
    return r.vendor == RadiusSchema::StandardVendor && r.encoding == ExpirationEncoding;
}

// Standard attributes numbered outside 1 to 255 are the server's own (a
// dictionary's internal ones); a vendor's numbers are checked by its layout.
bool isConsoleOwn(const RadiusAttributeRow& r)
{
    // Rows this matches are never held against the request in checkItemsHold and never sent in
    // accept's reply.
    return r.vendor == RadiusSchema::ConsoleVendor || r.isGroup || RadiusSchema::isEncryptedAttribute(r.attId)
           || r.attId == RadiusSchema::TokenOptionsAttribute || isExpiration(r)
           || (r.vendor == RadiusSchema::StandardVendor && (r.encoding < 1 || r.encoding > 255));
}

// The values a request carries for a dictionary attribute (standard or vendor).
QList<QByteArray> requestValues(const RadiusPacket& p, const RadiusAttributeRow& r)
{
    // A vendor row whose layout cannot be parsed finds no value, so a required check item of that
    // vendor always fails.
    if (r.vendor != RadiusSchema::StandardVendor) {
        const auto layout = VendorLayout::parse(r.vendorLayout);
        return layout ? p.vendorValues(quint32(r.vendor), *layout, r.encoding) : QList<QByteArray>();
    }
    QList<QByteArray> out;
    // Each attribute of that number counts, in the order the packet carries them.
    for (const RadiusAttribute& a : p.attributes)
        if (a.type == r.encoding) out << a.value;
    return out;
}

// When the user's account ends, from the expiry rows of the user and the
// groups; none: no expiry. Rows of one attribute are alternatives, so the
// latest date counts. A date that cannot be read ends the account at once.
struct Expiry {
    qint64 at = 0;  // seconds since 1970 UTC
    bool unreadable = false;
    QString text;   // the date that cannot be read
};
// The first unreadable row returns at once, even when other rows can be read; its time 0 then
// fails the check in checkItemsHold.
std::optional<Expiry> expiry(const QList<RadiusAttributeRow>& rows)
{
    std::optional<Expiry> latest;
    for (const RadiusAttributeRow& row : rows) {
        if (!isExpiration(row)) continue;
        const auto bytes = RadiusValue::encode(QLatin1String(RadiusSchema::AttType::Date), row.value);
        // The Date encoding must give exactly 4 bytes; anything else is treated as unreadable.
        if (!bytes || bytes->size() != 4) return Expiry{0, true, row.value};
        const auto* b = reinterpret_cast<const quint8*>(bytes->constData());
        // Big-endian: bytes 00 00 01 00 give 256 seconds after 1970.
        const qint64 at = (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
        if (!latest || at > latest->at) latest = Expiry{at, false, QString()};
    }
    return latest;
}
}  // namespace

// One admitted datagram on its way through the batch: admit fills it, answer and its helpers read
// it; slot and copyOf index the batch vector, not the list of waiting requests.
struct RadiusAuthenticator::Request {
    QByteArray datagram;
    RadiusPacket packet;
    RadiusClient client;
    QHostAddress from;
    QString address;  // from, dotted
    quint16 port = 0;
    QString user;
    quint32 source = 0;       // IPv4, host order
    bool unverified = false;  // no valid Message-Authenticator: anyone may have sent it
    // Set by accept; limitUnverifiedRows keeps the rows of accepted requests, since an accept
    // proves the client secret.
    bool accepted = false;
    QByteArray key;   // in the reply cache
    int slot = 0;     // in the batch
    int copyOf = -1;  // the slot of an earlier copy in the same batch
};

RadiusAuthenticator::RadiusAuthenticator(RadiusShared& shared)
    : m_shared(shared),
      m_store(shared.settings),
      m_storedForm(std::make_unique<TStoredForm>(shared.settings.encryptionPassword))
{
}

RadiusAuthenticator::~RadiusAuthenticator() = default;

qint64 RadiusAuthenticator::nowMs() const
{
    return RadiusShared::nowMs();
}

void RadiusAuthenticator::logError(const Request& r, ErrorId id, const QString& why)
{
    // Every error feeds the counter and the attack alarm, even when the error log is off.
    ++m_shared.errorsSeen;
    if (m_shared.attack) m_shared.attack->noteError(r.source);
    if (m_shared.debug) m_shared.debug(QStringLiteral("error %1: %2").arg(int(id)).arg(why));
    if (!m_shared.settings.logErrors || !m_shared.logWriter) return;
    // The row carries the request's UDP port.
    writeLog(RadiusLogRow::Error, r, why, r.port, id);
}

void RadiusAuthenticator::writeLog(RadiusLogRow::Kind kind, const Request& r, const QString& text, int port,
                                   int errorId)
{
    RadiusLogRow row;
    row.kind = kind;
    row.user = r.user;
    row.text = text;
    row.errorId = errorId;
    row.port = port;
    row.address = r.address;
    row.time = m_batchTime;
    m_logRows.push_back(std::move(row));
    m_logRowSlots.push_back(r.unverified ? r.slot : -1);
}

void RadiusAuthenticator::limitUnverifiedRows(const std::vector<Request>& answered)
{
    // An accept proves the secret (the password was hidden with it); other
    // answers go to whoever can send from the NAS's address.
    QSet<int> withRows;
    for (const int slot : m_logRowSlots)
        if (slot >= 0) withRows.insert(slot);
    if (withRows.isEmpty()) return;
    QSet<int> quiet;
    // admit rate-limits each source by address; a slot it refuses has all its rows removed.
    const qint64 now = nowMs();
    for (const Request& r : answered)
        if (r.unverified && !r.accepted && withRows.contains(r.slot) && !m_shared.unverifiedRows.admit(r.source, now))
            quiet.insert(r.slot);
    if (quiet.isEmpty()) return;
    // The compaction keeps order: rows with slots -1, 3, 3, 5 and a quiet set of {3} become -1, 5,
    // with kept at 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_logRows.size(); ++i) {
        if (quiet.contains(m_logRowSlots[i])) continue;
        if (kept != i) {
            m_logRows[kept] = std::move(m_logRows[i]);
            m_logRowSlots[kept] = m_logRowSlots[i];
        }
        ++kept;
    }
    m_logRows.resize(kept);
    m_logRowSlots.resize(kept);
}

// Adds a summary row for each source whose suppression has ended, with the count of rows it lost;
// nothing when error logging is off.
void RadiusAuthenticator::appendSuppressed(const RadiusShared& shared,
                                           const std::vector<RadiusLogThrottle::Suppressed>& ended,
                                           const QDateTime& time, std::vector<RadiusLogRow>* rows)
{
    if (!shared.settings.logErrors) return;
    for (const RadiusLogThrottle::Suppressed& s : ended) {
        RadiusLogRow row;
        row.kind = RadiusLogRow::Error;
        row.address = QHostAddress(s.source).toString();
        row.text = QStringLiteral("%1 further requests from %2 suppressed").arg(s.count).arg(row.address);
        row.errorId = RequestsSuppressed;
        row.time = time;
        rows->push_back(std::move(row));
    }
}

// Unlike handleBatch, it stamps the rows with the wall clock and writes them straight to the log
// writer.
void RadiusAuthenticator::flushSuppressed(RadiusShared& shared)
{
    std::vector<RadiusLogRow> rows;
    appendSuppressed(shared, shared.unverifiedRows.takeEnded(0, true), QDateTime::currentDateTimeUtc(), &rows);
    if (!rows.empty() && shared.logWriter) shared.logWriter->addAll(rows);
}

void RadiusAuthenticator::logDroppedSource(const Request& r, ErrorId id, const QString& why)
{
    // Anybody can send from any address, a known NAS's included: a flood of
    // unanswered requests must not fill the error log.
    const quint64 source = (quint64(r.from.toIPv4Address()) << 8) | quint64(id);
    const qint64 now = nowMs();
    {
        QMutexLocker l(&m_shared.dropRowsMutex);
        auto& at = m_shared.dropRowsAt;
        const auto it = at.constFind(source);
        if (it != at.constEnd() && now - *it < DropRowIntervalMs) {
            ++m_shared.errorsSeen;
            if (m_shared.attack) m_shared.attack->noteError(r.source);
            return;
        }
        // A full table is cleared whole: each source may then log once more.
        if (at.size() >= MaxDropSources) at.clear();
        at.insert(source, now);
    }
    logError(r, id, why);
}

void RadiusAuthenticator::handleBatch(std::vector<Datagram>& batch)
{
    // The project's clock, so expiry dates can be tested at any time.
    m_batchTime = QDateTime::fromMSecsSinceEpoch(Clock::instance().epochMs(), QTimeZone::utc());
    // Answers first, then the suppression summaries, then one write of every row; the buffers are
    // cleared so the next batch starts empty.
    answerBatch(batch);
    appendSuppressed(m_shared, m_shared.unverifiedRows.takeEnded(nowMs()), m_batchTime, &m_logRows);
    if (!m_logRows.empty() && m_shared.logWriter) m_shared.logWriter->addAll(m_logRows);
    m_logRows.clear();
    m_logRowSlots.clear();
}

void RadiusAuthenticator::answerBatch(std::vector<Datagram>& batch)
{
    std::vector<Request> waiting;
    waiting.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        Request r;
        r.slot = int(i);
        // admit gets the requests admitted so far, so it can link a copy to its first slot.
        if (admit(batch[i], r, waiting)) waiting.push_back(std::move(r));
    }
    if (waiting.empty()) return;

    // Each request is answered from a read made after it arrived, never from
    // an earlier one: the console changes users while the service runs.
    QStringList users;
    // Copies and nameless requests are left out; a record's index in records matches its name's
    // index in users, and next relies on that.
    for (const Request& r : waiting)
        if (r.copyOf < 0 && !r.user.isEmpty()) users << r.user;
    std::vector<RadiusUserRecord> records;
    bool readable = true;
    if (!users.isEmpty()) {
        try {
            m_store.lookupMany(users, &records);
        } catch (const RadiusStoreError& e) {
            readable = false;
            // Never an answer without the database: the NAS tries another server.
            for (const Request& r : waiting) {
                // One drop count and one error row for each distinct named request, none for
                // copies.
                if (r.copyOf >= 0 || r.user.isEmpty()) continue;
                m_shared.countDrop(m_shared.databaseFailures,
                          QStringLiteral("cannot read the RADIUS database, requests are not answered: %1")
                              .arg(e.message()));
                logError(r, DatabaseUnavailable, QStringLiteral("Database unavailable: %1").arg(e.message()));
            }
        }
        if (readable) {
            QStringList found;
            // Only users that exist are looked up for open sessions.
            for (size_t i = 0; i < records.size(); ++i)
                if (records[i].found) found << users.at(qsizetype(i));
            readOpenSessions(found);
        }
        // exchange(0) resets the failure count; the recovery message is written only when failures
        // had been counted.
        if (readable && m_shared.databaseFailures.exchange(0) && m_shared.serviceLog)
            m_shared.serviceLog(QStringLiteral("the RADIUS database is readable again"));
    }
    size_t next = 0;
    const RadiusUserRecord none;
    for (Request& r : waiting) {
        QByteArray& out = batch[size_t(r.slot)].answer;
        // A copy's first slot is earlier in the batch and was handled first in this loop, so its
        // answer is already set; when that answer is empty the copy gets none either.
        if (r.copyOf >= 0) {
            out = batch[size_t(r.copyOf)].answer;
            if (!out.isEmpty() && m_shared.debug) m_shared.debug(QStringLiteral("retransmission: the same answer again"));
            continue;
        }
        if (r.user.isEmpty()) {
            out = reject(r, UnknownUser, QStringLiteral("Request without a User-Name"));
        } else {
            const RadiusUserRecord& user = readable ? records[next] : none;
            // next advances even when nothing could be read, so records stay paired with their
            // requests.
            ++next;
            // The answer stays empty and nothing is cached, so the NAS's retransmission is read
            // again.
            if (!readable) continue;
            out = answer(r, user);
        }
        // Empty answers are not cached.
        if (!out.isEmpty()) m_shared.replies.store(r.key, out, nowMs());
    }
    // Runs after every answer is made, when accepted is known for each request.
    limitUnverifiedRows(waiting);
}

bool RadiusAuthenticator::admit(Datagram& d, Request& r, const std::vector<Request>& earlier)
{
    const QByteArray& datagram = d.bytes;
    const quint16 port = d.port;
    r.datagram = datagram;
    // A NAS sends many requests: its address and text are made once.
    if (m_lastFrom.isNull() || m_lastFromAddress != d.address) {
        m_lastFromAddress = d.address;
        m_lastFrom = QHostAddress(d.address);
        m_lastFromText = m_lastFrom.toString();
    }
    r.from = m_lastFrom;
    r.source = d.address;
    r.address = m_lastFromText;
    r.port = port;
    // Only drops and debug output name the source.
    const auto source = [&] { return QStringLiteral("%1:%2").arg(r.address).arg(port); };

    RadiusPacket::DecodeError error;
    // Decoding is bounded by the configured packetLength.
    const auto packet = RadiusPacket::decode(datagram, m_shared.settings.packetLength, &error);
    if (!packet) {
        m_shared.countDrop(m_shared.malformed, QStringLiteral("malformed packet from %1 dropped: %2")
                                          .arg(source(), RadiusPacket::errorText(error)));
        return false;
    }
    r.packet = *packet;
    if (r.packet.code != RadiusPacket::AccessRequest && r.packet.code != RadiusPacket::StatusServer) {
        m_shared.countDrop(m_shared.malformed, QStringLiteral("packet of code %1 from %2 dropped: not an Access-Request")
                                          .arg(r.packet.code)
                                          .arg(source()));
        return false;
    }
    // The name is read before the checks below, so their log rows can name the user.
    r.user = QString::fromUtf8(r.packet.value(RadiusPacket::UserName));
    // Blocked addresses are tested before the NAS table, so dropping them needs no database read.
    if (m_shared.clients->isBlocked(r.from)) {
        logDroppedSource(r, BlockedAddress, QStringLiteral("Request from blocked address %1 dropped").arg(r.address));
        m_shared.countDrop(m_shared.blocked, QStringLiteral("request from blocked address %1 dropped").arg(source()));
        return false;
    }
    // ensureClients may read the NAS table through m_store; when it fails the request is dropped
    // and counted as a database failure.
    if (!m_shared.ensureClients(m_store)) {
        ++m_shared.databaseFailures;
        return false;
    }
    if (!m_shared.clients->find(r.from, &r.client)) {
        logDroppedSource(r, UnknownClient, QStringLiteral("Request from unknown NAS %1 dropped").arg(r.address));
        m_shared.countDrop(m_shared.unknownSource, QStringLiteral("request from unknown NAS %1 dropped").arg(source()));
        return false;
    }
    if (m_shared.debug)
        m_shared.debug(QStringLiteral("from %1 (%2): %3").arg(source(), r.client.name, RadiusDebugText::describe(r.packet)));
    // Status-Server never joins the batch: its answer, empty when the signature fails, is set
    // here.
    if (r.packet.code == RadiusPacket::StatusServer) {
        d.answer = serverStatus(r);
        return false;
    }
    switch (RadiusSecurity::checkRequest(datagram, r.packet, r.client.key)) {
    case RadiusSecurity::Check::Invalid:
        logDroppedSource(r, BadMessageAuthenticator,
                 QStringLiteral("Request from %1 with a wrong Message-Authenticator dropped").arg(r.address));
        return false;
    case RadiusSecurity::Check::Missing:
        if (r.client.requireMessageAuthenticator) {
            logDroppedSource(r, MissingMessageAuthenticator,
                     QStringLiteral("Request from %1 without a Message-Authenticator dropped").arg(r.address));
            return false;
        }
        // A NAS that signs its requests always does: one without is somebody else's.
        if (r.client.sentMessageAuthenticator) {
            logDroppedSource(r, MissingMessageAuthenticator,
                             QStringLiteral("Request from %1 without a Message-Authenticator dropped: this NAS has "
                                            "sent one before")
                                 .arg(r.address));
            return false;
        }
        r.unverified = true;
        break;
    case RadiusSecurity::Check::Valid:
        // From the first valid signature on, the NAS is marked, and the branch above drops its
        // unsigned requests.
        if (!r.client.sentMessageAuthenticator) m_shared.clients->markMessageAuthenticator(d.address);
        break;
    }
    // Address, port, identifier and request authenticator make the key, so only a true
    // retransmission finds the cached answer.
    r.key = RadiusReplyCache::key(d.address, port, r.packet.identifier, r.packet.authenticator);
    if (const auto again = m_shared.replies.find(r.key, nowMs())) {
        if (m_shared.debug) m_shared.debug(QStringLiteral("retransmission: the same answer again"));
        d.answer = *again;
        return false;
    }
    // A retransmission that came with its first copy gets the same answer.
    for (const Request& e : earlier)
        if (e.key == r.key) {
            r.copyOf = e.slot;
            return true;
        }
    if (m_shared.settings.logRequests && m_shared.logWriter) {
        // The NAS port when the NAS names one, else the request's UDP port.
        const QByteArray nasPort = r.packet.value(RadiusPacket::NasPort);
        writeLog(RadiusLogRow::Request, r, QString(),
                 nasPort.size() == 4 ? RadiusValue::decode(QStringLiteral("integer"), nasPort).toInt() : port);
    }
    return true;
}

QByteArray RadiusAuthenticator::answer(Request& r, const RadiusUserRecord& user)
{
    if (!user.found) return reject(r, UnknownUser, QStringLiteral("Unknown user"));
    const QList<RadiusAttributeRow>& rows = user.rows;

    // USER-PASSWORD and CHAP-PASSWORD rows both hold the user's password in
    // the stored form; either kind serves PAP and CHAP alike.
    QStringList passwords;
    QString tokenKey;
    int tokenOptions = 0;
    // Password rows from groups count too; the token key and its options come only from the user's
    // own rows (fromGroup < 0).
    for (const RadiusAttributeRow& row : rows) {
        if (row.attId == RadiusSchema::UserPasswordAttribute || row.attId == RadiusSchema::ChapPasswordAttribute)
            passwords << m_storedForm->Plain(row.value);
        else if (row.attId == RadiusSchema::TokenKeyAttribute && row.fromGroup < 0)
            tokenKey = m_storedForm->Plain(row.value);
        else if (row.attId == RadiusSchema::TokenOptionsAttribute && row.fromGroup < 0)
            tokenOptions = row.value.trimmed().toInt();
    }
    // Rows whose plain text is empty are dropped, so a user with only such rows has no password.
    passwords.removeAll(QString());

    QString failed;
    // A token key takes precedence: the user's passwords are not tried.
    if (!tokenKey.isEmpty()) {
        const QByteArray state = r.packet.value(RadiusPacket::State);
        // First round: check the items, then send a challenge; the second round comes back with
        // that challenge's State.
        if (state.isEmpty()) {
            if (!checkItemsHold(r, rows, &failed)) return reject(r, CheckItemFailed, failed);
            return challenge(r);
        }
        QString challengeText;
        // take consumes the State, which must match the user and address, so each challenge is
        // answered once.
        if (!m_shared.challenges->take(state, r.user, r.from.toIPv4Address(), nowMs(), &challengeText))
            return reject(r, UnknownState, QStringLiteral("Unknown, used or expired State"));
        bool ok = false;
        const QByteArray given = RadiusSecurity::revealPassword(r.packet.value(RadiusPacket::UserPassword),
                                                                r.client.secret, r.packet.authenticator, &ok);
        TDescrypt des;
        des.DESKey = tokenKey;
        des.Challenge = challengeText;
        // Options outside 0 to 11 fall back to result type 0.
        des.ResultType = TResultType(tokenOptions >= 0 && tokenOptions <= 11 ? tokenOptions : 0);
        try {
            des.Calculate();
        } catch (const std::exception& e) {
            return reject(r, WrongTokenResponse, QStringLiteral("Token key unusable: %1").arg(QString::fromUtf8(e.what())));
        }
        // A password that cannot be revealed (ok false) rejects; otherwise the response is
        // compared trimmed and case-insensitively.
        if (!ok || QString::fromUtf8(given).trimmed().compare(des.Result(), Qt::CaseInsensitive) != 0)
            return reject(r, WrongTokenResponse, QStringLiteral("Wrong token response"));
        // The items are checked again, since an account can expire between challenge and response.
        if (!checkItemsHold(r, rows, &failed)) return reject(r, CheckItemFailed, failed);
        return accept(r, rows, QStringLiteral("TOKEN"));
    }

    if (passwords.isEmpty()) return reject(r, NoPassword, QStringLiteral("User has no password"));
    QString method;
    // When a request carries both, User-Password is used and CHAP-Password ignored.
    if (r.packet.has(RadiusPacket::UserPassword)) {
        bool ok = false;
        const QByteArray given = RadiusSecurity::revealPassword(r.packet.value(RadiusPacket::UserPassword),
                                                                r.client.secret, r.packet.authenticator, &ok);
        if (!ok) return reject(r, WrongPassword, QStringLiteral("Malformed User-Password"));
        // Any of the user's password rows may match.
        for (const QString& p : passwords)
            if (RadiusSecurity::equalBytes(p.toUtf8(), given)) method = QStringLiteral("PAP");
        if (method.isEmpty()) return reject(r, WrongPassword, QStringLiteral("Wrong password (PAP)"));
    } else if (r.packet.has(RadiusPacket::ChapPassword)) {
        const QByteArray chap = r.packet.value(RadiusPacket::ChapPassword);
        // 17 bytes: one CHAP identifier byte, then the 16-byte response.
        if (chap.size() != 17) return reject(r, WrongPassword, QStringLiteral("Malformed CHAP-Password"));
        // Without a CHAP-Challenge, the request authenticator serves as the challenge.
        const QByteArray challengeBytes = r.packet.has(RadiusPacket::ChapChallenge)
                                              ? r.packet.value(RadiusPacket::ChapChallenge)
                                              : r.packet.authenticator;
        for (const QString& p : passwords)
            if (RadiusSecurity::equalBytes(RadiusSecurity::chapResponse(quint8(chap[0]), p.toUtf8(), challengeBytes),
                                           chap.mid(1)))
                method = QStringLiteral("CHAP");
        if (method.isEmpty()) return reject(r, WrongPassword, QStringLiteral("Wrong password (CHAP)"));
    } else {
        return reject(r, NoCredentials, QStringLiteral("Request without User-Password or CHAP-Password"));
    }
    if (!checkItemsHold(r, rows, &failed)) return reject(r, CheckItemFailed, failed);
    return accept(r, rows, method);
}

bool RadiusAuthenticator::checkItemsHold(const Request& r, const QList<RadiusAttributeRow>& rows, QString* failed) const
{
    // An expiry date is held against the clock, never looked for in the request.
    if (const auto end = expiry(rows); end && end->at <= m_batchTime.toSecsSinceEpoch()) {
        *failed = end->unreadable ? QStringLiteral("Expiration date \"%1\" cannot be read").arg(end->text)
                                  : QStringLiteral("Account expired on %1")
                                        .arg(QDateTime::fromSecsSinceEpoch(end->at, QTimeZone::utc())
                                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'")));
        return false;
    }
    // Rows of one attribute are alternatives: the request must carry one of them.
    QSet<int> seen;
    // Only the first required row of each attribute starts a check; every required row of that
    // attribute is then an alternative. Example: required rows for attribute 6 with values 2 and 8
    // are met by a request carrying the value 8.
    for (const RadiusAttributeRow& item : rows) {
        if (!item.required || isConsoleOwn(item) || seen.contains(item.attId)) continue;
        seen.insert(item.attId);
        const QList<QByteArray> given = requestValues(r.packet, item);
        bool held = false;
        for (const RadiusAttributeRow& alt : rows) {
            if (alt.attId != item.attId || !alt.required) continue;
            for (const QByteArray& v : given)
                if (RadiusValue::matches(alt.type, alt.value, v)) held = true;
        }
        if (!held) {
            *failed = QStringLiteral("Check item %1 (attribute %2) not met").arg(item.value).arg(item.attId);
            return false;
        }
    }
    return true;
}

QByteArray RadiusAuthenticator::accept(Request& r, const QList<RadiusAttributeRow>& rows, const QString& method)
{
    // An empty result means no answer at all; a filled one is a reject.
    if (const auto refused = refuseSecondSession(r)) return *refused;
    RadiusPacket response;
    response.code = RadiusPacket::AccessAccept;
    // A user's own value of an attribute stands instead of the groups' values.
    QSet<int> own;
    // Only the user's own reply rows hide the groups' rows of the same attribute.
    for (const RadiusAttributeRow& row : rows)
        if (row.fromGroup < 0 && !row.required) own.insert(row.attId);
    for (const RadiusAttributeRow& row : rows) {
        // Check items, the server's own rows and group rows hidden by the user's own are not sent.
        if (row.required || isConsoleOwn(row) || (row.fromGroup >= 0 && own.contains(row.attId))) continue;
        // A reply attribute left out is said in the error log: the NAS gets less than the administrator set.
        const auto notSent = [&](const QString& why) {
            logError(r, AttributeNotSent,
                     QStringLiteral("Reply attribute %1 (vendor %2, number %3) not sent: %4")
                         .arg(row.attId)
                         .arg(row.vendor)
                         .arg(row.encoding)
                         .arg(why));
        };
        const auto bytes = RadiusValue::encode(row.type, row.value);
        if (!bytes) {
            notSent(QStringLiteral("its value is no %1").arg(row.type));
            continue;
        }
        if (row.vendor == RadiusSchema::StandardVendor) {
            if (bytes->size() > RadiusPacket::MaxValueSize) {
                notSent(QStringLiteral("its value of %1 bytes is longer than %2")
                            .arg(bytes->size())
                            .arg(RadiusPacket::MaxValueSize));
                continue;
            }
            response.add(quint8(row.encoding), *bytes);
            continue;
        }
        const auto layout = VendorLayout::parse(row.vendorLayout);
        if (!layout) {
            notSent(QStringLiteral("the vendor's format \"%1\" is not known").arg(row.vendorLayout));
            continue;
        }
        QString why;
        // The value may be split over several Vendor-Specific attributes; an empty list comes with
        // the reason in why.
        const QList<QByteArray> vsas =
            RadiusPacket::vendorSpecific(quint32(row.vendor), *layout, row.encoding, *bytes, &why);
        if (vsas.isEmpty()) notSent(why);
        for (const QByteArray& v : vsas) response.add(RadiusPacket::VendorSpecific, v);
    }
    // Runs after every row is added, so it caps a configured Session-Timeout too.
    capSessionTimeout(response, rows);
    if (!m_shared.settings.welcomeMessage.isEmpty())
        response.add(RadiusPacket::ReplyMessage, m_shared.settings.welcomeMessage.toUtf8());
    // Set before respond, for limitUnverifiedRows.
    r.accepted = true;
    if (m_shared.settings.logAccepts && m_shared.logWriter) {
        writeLog(RadiusLogRow::Accept, r, method);
    }
    return respond(r, response);
}

void RadiusAuthenticator::capSessionTimeout(RadiusPacket& response, const QList<RadiusAttributeRow>& rows) const
{
    // A session may not outlast the account: the NAS ends it when the time
    // left is over, as other servers do.
    const auto end = expiry(rows);
    if (!end) return;
    // accept follows a passing checkItemsHold, so the expiry is after the batch time and left is
    // at least 1; it is capped to what 32 bits hold. Example: an expiry 3600 s after the batch
    // time gives 3600.
    const qint64 left = qMin(end->at - m_batchTime.toSecsSinceEpoch(), qint64(0xFFFFFFFF));
    const QByteArray leftBytes = *RadiusValue::encode(QLatin1String(RadiusSchema::AttType::Integer), QString::number(left));
    bool capped = false;
    for (RadiusAttribute& a : response.attributes) {
        if (a.type != RadiusPacket::SessionTimeout) continue;
        const QString given = RadiusValue::decode(QLatin1String(RadiusSchema::AttType::Integer), a.value);
        // Each Session-Timeout in the reply is checked; only a larger or malformed one is
        // replaced.
        if (a.value.size() != 4 || given.toLongLong() > left) a.value = leftBytes;
        capped = true;
    }
    // Added when the reply had none, so every session ends at the expiry.
    if (!capped) response.add(RadiusPacket::SessionTimeout, leftBytes);
}

QByteArray RadiusAuthenticator::serverStatus(Request& r)
{
    // RFC 5997: only with a valid Message-Authenticator, which the answer carries too.
    switch (RadiusSecurity::checkRequest(r.datagram, r.packet, r.client.key)) {
    case RadiusSecurity::Check::Valid: break;
    case RadiusSecurity::Check::Invalid:
        logDroppedSource(r, BadMessageAuthenticator,
                         QStringLiteral("Status-Server from %1 with a wrong Message-Authenticator dropped").arg(r.address));
        return QByteArray();
    case RadiusSecurity::Check::Missing:
        logDroppedSource(r, MissingMessageAuthenticator,
                         QStringLiteral("Status-Server from %1 without a Message-Authenticator dropped").arg(r.address));
        return QByteArray();
    }
    // An Access-Accept with no attributes of its own, apart from what finishResponse adds.
    RadiusPacket response;
    response.code = RadiusPacket::AccessAccept;
    return respond(r, response);
}

QByteArray RadiusAuthenticator::reject(Request& r, ErrorId id, const QString& why, const QString& replyMessage)
{
    // Every reject is logged and counted as an error.
    logError(r, id, why);
    RadiusPacket response;
    response.code = RadiusPacket::AccessReject;
    if (!replyMessage.isEmpty()) response.add(RadiusPacket::ReplyMessage, replyMessage.toUtf8());
    return respond(r, response);
}

void RadiusAuthenticator::readOpenSessions(const QStringList& users)
{
    // Cleared first, so a batch without session checks carries no result or error from an earlier
    // one.
    m_openSessions.clear();
    m_sessionsError.clear();
    if (!m_shared.settings.multiSessionDetect || users.isEmpty()) return;
    // Created on the first use.
    if (!m_sessions) m_sessions = std::make_unique<RadiusSessionStore>(m_shared.settings);
    // Read now, not kept: another server's accounting may have closed a session a moment ago.
    try {
        // Names go in chunks of MaxNames: were it 100, 250 names would take three calls of 100,
        // 100 and 50.
        for (qsizetype at = 0; at < users.size(); at += RadiusSessionStore::MaxNames)
            m_openSessions.unite(m_sessions->withOpenSessions(users.mid(at, RadiusSessionStore::MaxNames)));
    } catch (const RadiusStoreError& e) {
        // The error is kept, not thrown: only users reaching accept are affected, while rejects
        // are still answered.
        m_sessionsError = e.message();
    }
}

std::optional<QByteArray> RadiusAuthenticator::refuseSecondSession(Request& r)
{
    if (!m_shared.settings.multiSessionDetect) return std::nullopt;
    // The error drops only requests that would be accepted; each one is counted and logged.
    if (!m_sessionsError.isEmpty()) {
        // No answer without the database, as for the user's own rows.
        m_shared.countDrop(m_shared.databaseFailures,
                           QStringLiteral("cannot read the open sessions, requests are not answered: %1")
                               .arg(m_sessionsError));
        logError(r, DatabaseUnavailable, QStringLiteral("Database unavailable: %1").arg(m_sessionsError));
        return QByteArray();
    }
    if (!m_openSessions.contains(r.user)) return std::nullopt;
    return reject(r, MultipleSessions, QStringLiteral("User already has a session open"),
                  QStringLiteral("You already have a session open; a second one is not allowed"));
}

QByteArray RadiusAuthenticator::challenge(Request& r)
{
    const QString text = TokenChallenges::newChallenge();
    RadiusPacket response;
    response.code = RadiusPacket::AccessChallenge;
    // open binds the State to the user and address, and take checks both in the second round.
    response.add(RadiusPacket::State, m_shared.challenges->open(r.user, r.from.toIPv4Address(), text, nowMs()));
    response.add(RadiusPacket::ReplyMessage, QStringLiteral("Challenge: %1").arg(text).toUtf8());
    if (m_shared.settings.logChallenge && m_shared.logWriter) {
        writeLog(RadiusLogRow::Challenge, r, text);
    }
    return respond(r, response);
}

QByteArray RadiusAuthenticator::respond(Request& r, RadiusPacket response)
{
    // finishResponse completes the reply first, then it is signed with the request authenticator
    // and the client key; the signed bytes are what the NAS receives and the cache keeps.
    m_shared.finishResponse(r.packet, response);
    const QByteArray wire = RadiusSecurity::signResponse(response, r.packet.authenticator, r.client.key);
    m_shared.debugSent(r.address, wire);
    return wire;
}
