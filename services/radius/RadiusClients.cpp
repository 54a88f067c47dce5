/*
 * Keeps the NAS clients keyed by IPv4 address, each with its shared-secret key made once at load,
 * and the blocked entries split into exact addresses, subnets and dotted prefixes. setClients and
 * setBlocked build their tables outside the lock and swap them in under the write lock, so find
 * and isBlocked, which take the read lock, see a whole old or whole new table. The
 * Message-Authenticator set is kept apart from the client table, so a reload keeps it, and find
 * copies its flag into each returned client.
 */
#include "RadiusClients.h"

#include <QFile>

namespace {
// IPv6 sources and null addresses give ok false; callers then treat the source as no client and as
// not blocked.
quint32 ipv4(const QHostAddress& a, bool* ok)
{
    return a.toIPv4Address(ok);
}
}  // namespace

void RadiusClients::setClients(const QList<RadiusClient>& clients)
{
    QHash<quint32, RadiusClient> byAddress;
    for (const RadiusClient& c : clients) {
        QHostAddress a;
        bool ok = false;
        // Entries that do not parse or are not IPv4 are skipped; a later entry with the same
        // address replaces an earlier one.
        if (!a.setAddress(c.address.trimmed())) continue;
        const quint32 v = ipv4(a, &ok);
        if (!ok) continue;
        RadiusClient keyed = c;
        keyed.key = RadiusSecurity::sharedSecret(c.secret);
        byAddress.insert(v, keyed);
    }
    QWriteLocker l(&m_lock);
    m_clients = byAddress;
    m_loaded = true;
}

bool RadiusClients::loaded() const
{
    QReadLocker l(&m_lock);
    return m_loaded;
}

bool RadiusClients::find(const QHostAddress& source, RadiusClient* client) const
{
    bool ok = false;
    const quint32 v = ipv4(source, &ok);
    if (!ok) return false;
    QReadLocker l(&m_lock);
    const auto it = m_clients.constFind(v);
    if (it == m_clients.constEnd()) return false;
    *client = *it;
    client->sentMessageAuthenticator = m_sentMessageAuthenticator.contains(v);
    return true;
}

void RadiusClients::markMessageAuthenticator(quint32 source)
{
    QWriteLocker l(&m_lock);
    m_sentMessageAuthenticator.insert(source);
}

bool RadiusClients::loadBlocked(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        // An unreadable file clears every blocked entry instead of keeping the old list.
        setBlocked({});
        return false;
    }
    QStringList entries;
    for (const QByteArray& line : f.readAll().split('\n')) entries << QString::fromUtf8(line).trimmed();
    setBlocked(entries);
    return true;
}

void RadiusClients::setBlocked(const QStringList& entries)
{
    QSet<quint32> addresses;
    QList<QPair<QHostAddress, int>> subnets;
    QStringList prefixes;
    for (const QString& e : entries) {
        if (e.isEmpty()) continue;
        if (e.endsWith(QLatin1Char('*'))) {
            prefixes << e.chopped(1);
            continue;
        }
        if (e.contains(QLatin1Char('/'))) {
            const auto s = QHostAddress::parseSubnet(e);
            // parseSubnet gives a negative prefix length for bad text, so such an entry matches
            // nothing.
            if (s.second >= 0) subnets << s;
            continue;
        }
        QHostAddress a;
        bool ok = false;
        if (a.setAddress(e)) {
            const quint32 v = ipv4(a, &ok);
            if (ok) addresses.insert(v);
        }
    }
    QWriteLocker l(&m_lock);
    m_blockedAddresses = addresses;
    m_blockedSubnets = subnets;
    m_blockedPrefixes = prefixes;
}

bool RadiusClients::isBlocked(const QHostAddress& source) const
{
    bool ok = false;
    const quint32 v = ipv4(source, &ok);
    if (!ok) return false;
    QReadLocker l(&m_lock);
    if (m_blockedAddresses.contains(v)) return true;
    if (m_blockedSubnets.isEmpty() && m_blockedPrefixes.isEmpty()) return false;  // no text per request then
    // Rebuilt from the number so an IPv4-mapped IPv6 source is compared as plain dotted IPv4 text.
    const QHostAddress plain(v);
    for (const auto& s : m_blockedSubnets)
        if (plain.isInSubnet(s)) return true;
    const QString dotted = plain.toString();
    for (const QString& p : m_blockedPrefixes)
        if (dotted.startsWith(p)) return true;
    return false;
}
