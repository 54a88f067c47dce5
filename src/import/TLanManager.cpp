/*
 * Lists this machine's accounts, groups and group members through the reentrant passwd and group
 * database calls, and answers only for the local host name. forEachEntry wraps the open, next and
 * close sequence and doubles its buffer on ERANGE up to a cap; the account and group walks build
 * on it. A group's members are its member list plus every account whose primary group id matches,
 * gathered in a set and handed out sorted. Any other server name lists nothing, and a callback
 * returning false stops the walk.
 */
#include "TLanManager.h"

#include <QSet>
#include <QStringList>

#include <cerrno>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {
// Buffers for the reentrant calls; doubled while the system says ERANGE.
constexpr size_t FirstBufferBytes = 16384;
// Doubling from 16384 reaches this cap after ten steps; an entry still too large at this size gets
// ERANGE again, which falls through to the break and ends the walk.
constexpr size_t MaxBufferBytes = 16 * 1024 * 1024;

// A null field becomes an empty string; bytes are decoded with the locale's encoding.
QString text(const char* s) { return s ? QString::fromLocal8Bit(s) : QString(); }

// Every entry of one database (accounts or groups), in the order the
// databases give them, through its reentrant call with a buffer that doubles
// while the system says ERANGE. The enumeration state is per process: it is
// opened and closed here, never left half-read.
template <typename Entry, typename Next>
void forEachEntry(void (*open)(), void (*close)(), Next next, const std::function<bool(const Entry&)>& each)
{
    // One buffer serves every entry; the record's strings live in it, so each entry is handed to
    // the callback before the next call reuses it.
    std::vector<char> buffer(FirstBufferBytes);
    open();
    for (;;) {
        Entry entry{};
        Entry* result = nullptr;
        const int rc = next(&entry, buffer.data(), buffer.size(), &result);
        // ERANGE asks for the same entry again with twice the room.
        if (rc == ERANGE && buffer.size() < MaxBufferBytes) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A nonzero code, or a null result at the end of the database, ends the walk without any
        // error reaching the caller.
        if (rc != 0 || !result) break;
        if (!each(entry)) break;
    }
    // Reached on every break from the loop, so the next walk starts again from the first entry.
    close();
}

void forEachAccount(const std::function<bool(const passwd&)>& each)
{
    forEachEntry<passwd>(::setpwent, ::endpwent, ::getpwent_r, each);
}

void forEachGroup(const std::function<bool(const group&)>& each)
{
    forEachEntry<group>(::setgrent, ::endgrent, ::getgrent_r, each);
}
}  // namespace

QString TLanManager::LocalServer()
{
    char name[256] = {};
    // One byte less than the buffer is passed, so the zero-filled last byte always ends the string
    // even when the name is cut short.
    if (::gethostname(name, sizeof name - 1) != 0) return QStringLiteral("localhost");
    return QString::fromLocal8Bit(name);
}

bool TLanManager::isLocal(const QString& server)
{
    // Leading backslashes are stripped, so "\\host" and "host" both match; the comparison ignores
    // case.
    QString s = server;
    while (s.startsWith(QLatin1Char('\\'))) s.remove(0, 1);
    return s.compare(LocalServer(), Qt::CaseInsensitive) == 0;
}

void TLanManager::EnumServers(const std::function<bool(const QString&)>& each) { each(LocalServer()); }

void TLanManager::EnumGroups(const QString& server, const std::function<bool(const QString&, bool)>& each)
{
    if (!isLocal(server)) return;
    forEachGroup([&](const group& gr) { return each(text(gr.gr_name), true); });
}

void TLanManager::EnumGroupMembers(const QString& server, const QString& groupName, bool,
                                   const std::function<bool(const QString&, const QString&)>& each)
{
    if (!isLocal(server)) return;
    const QByteArray wanted = groupName.toLocal8Bit();
    bool found = false;
    gid_t gid = 0;
    QSet<QString> members;
    // The group record by name: getgrnam_r with a growing buffer.
    std::vector<char> buffer(FirstBufferBytes);
    for (;;) {
        group gr{};
        group* result = nullptr;
        const int rc = ::getgrnam_r(wanted.constData(), &gr, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < MaxBufferBytes) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == 0 && result) {
            found = true;
            gid = gr.gr_gid;
            // The member strings point into buffer, so they are copied out here before the buffer
            // goes away.
            for (char** m = gr.gr_mem; m && *m; ++m) members.insert(text(*m));
        }
        break;
    }
    // An unknown group or a failed lookup lists nobody, not even the accounts with that primary
    // group.
    if (!found) return;
    // Accounts whose primary group this is need not appear in gr_mem; the set takes them in
    // without duplicates.
    forEachAccount([&](const passwd& pw) {
        if (pw.pw_gid == gid) members.insert(text(pw.pw_name));
        return true;
    });
    // The set has no order, so names are sorted case-sensitively first; {bob, alice, bob} comes
    // out as alice, bob.
    QStringList sorted(members.begin(), members.end());
    sorted.sort();
    for (const QString& m : sorted)
        if (!each(m, server)) return;
}

void TLanManager::EnumUsers(const QString& server, const std::function<bool(const TAccountRecord&)>& each)
{
    if (!isLocal(server)) return;
    forEachAccount([&](const passwd& pw) {
        TAccountRecord a;
        a.name = text(pw.pw_name);
        // Only the GECOS text before the first comma is kept: "Full Name,Office,Phone" gives "Full
        // Name". The password field is left empty.
        a.fullName = text(pw.pw_gecos).section(QLatin1Char(','), 0, 0);
        a.homeDir = text(pw.pw_dir);
        a.uid = pw.pw_uid;
        return each(a);
    });
}
