/*
 * Answers account questions for the local machine only, from the passwd and group databases.
 * nssLookup wraps each reentrant name-service call, growing its scratch buffer and handing the
 * found entry to a callback while the buffer lives. lookupName and lookupSid first check the
 * system name, then treat Everyone and Administrators specially, then try users before groups;
 * their output pointers are written only on success. The identifiersOf functions build the
 * identifier lists that AccessCheck matches entries against.
 */
#include "Accounts.h"

#include "LastError.h"
#include "SystemMessages.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kBuiltin = QStringLiteral("BUILTIN");
const QString kEveryone = QStringLiteral("Everyone");
const QString kAdministrators = QStringLiteral("Administrators");

// The reentrant name-service calls want a scratch buffer that may have to
// grow; the entry's strings live in it, so use runs while it is still there.
template <typename Entry, typename Call, typename Use>
bool nssLookup(Call call, Use use)
{
    std::vector<char> buf(4096);
    for (;;) {
        Entry entry;
        Entry* result = nullptr;
        const int rc = call(&entry, buf.data(), buf.size(), &result);
        // Doubles from 4096 bytes on ERANGE; once the buffer reaches 1 MiB, ERANGE counts as
        // failure.
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // A zero result with no entry means the name or id is unknown.
        if (rc != 0 || result == nullptr)
            return false;
        use(*result);
        return true;
    }
}

bool userByName(const QByteArray& name, quint32* uid)
{
    return nssLookup<struct passwd>(
        [&](struct passwd* e, char* b, size_t n, struct passwd** r) {
            return getpwnam_r(name.constData(), e, b, n, r);
        },
        [&](const struct passwd& pw) { *uid = pw.pw_uid; });
}

bool userById(quint32 uid, QByteArray* name, quint32* gid)
{
    return nssLookup<struct passwd>(
        [&](struct passwd* e, char* b, size_t n, struct passwd** r) {
            return getpwuid_r(uid_t(uid), e, b, n, r);
        },
        [&](const struct passwd& pw) {
            if (name)
                *name = QByteArray(pw.pw_name);
            if (gid)
                *gid = pw.pw_gid;
        });
}

bool groupByName(const QByteArray& name, quint32* gid)
{
    return nssLookup<struct group>(
        [&](struct group* e, char* b, size_t n, struct group** r) {
            return getgrnam_r(name.constData(), e, b, n, r);
        },
        [&](const struct group& gr) { *gid = gr.gr_gid; });
}

// name must not be null; the callback writes it unconditionally.
bool groupById(quint32 gid, QByteArray* name)
{
    return nssLookup<struct group>(
        [&](struct group* e, char* b, size_t n, struct group** r) {
            return getgrgid_r(gid_t(gid), e, b, n, r);
        },
        [&](const struct group& gr) { *name = QByteArray(gr.gr_name); });
}

QString hostName()
{
    // Passing one byte less than the zeroed buffer keeps a truncated name terminated; failure
    // yields an empty name, which then matches only an empty system name.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buf);
}

void addOnce(QVector<Sid>& list, const Sid& s)
{
    if (!list.contains(s))
        list.append(s);
}

void addWellKnown(QVector<Sid>& list, quint32 uid)
{
    addOnce(list, Sid::everyone());
    // Only uid 0 holds Administrators; every list holds Everyone.
    if (uid == 0)
        addOnce(list, Sid::administrators());
}

}  // namespace

QString Accounts::computerName() { return hostName().toUpper(); }

bool Accounts::isLocalSystem(const QString& systemName)
{
    QString s = systemName.trimmed();
    // Strips every leading backslash, so "\\\\host" and "host" compare alike.
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s.isEmpty() || s == QLatin1String(".")
           || s.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || s.compare(hostName(), Qt::CaseInsensitive) == 0;
}

bool Accounts::lookupName(const QString& systemName, const QString& account, Sid* sid,
                          QString* domain, SidNameUse* use)
{
    if (!isLocalSystem(systemName))
        return LastError::fail(SysErr::RpcServerUnavailable);
    QString qualifier;
    QString name = account;
    // Splits at the first backslash only; "BUILTIN\\Administrators" gives qualifier BUILTIN and
    // name Administrators.
    const int slash = account.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        qualifier = account.left(slash);
        name = account.mid(slash + 1);
    }
    const bool builtinDomain = qualifier.compare(kBuiltin, Qt::CaseInsensitive) == 0;
    const bool localDomain = qualifier.isEmpty() || qualifier == QLatin1String(".")
                             || qualifier.compare(computerName(), Qt::CaseInsensitive) == 0;
    // A name with an embedded zero is refused, since its local 8-bit form would end early in the C
    // lookups.
    if (name.isEmpty() || name.contains(QChar(0)) || (!builtinDomain && !localDomain))
        return LastError::fail(SysErr::NoneMapped);

    Sid found;
    QString foundDomain;
    SidNameUse foundUse = SidNameUse::User;
    quint32 id = 0;
    const QByteArray local8 = name.toLocal8Bit();
    // Everyone matches only unqualified, so ".\\Everyone" goes on to the user and group lookups.
    if (name.compare(kEveryone, Qt::CaseInsensitive) == 0 && qualifier.isEmpty()) {
        found = Sid::everyone();
        foundUse = SidNameUse::WellKnownGroup;
    } else if (name.compare(kAdministrators, Qt::CaseInsensitive) == 0
               && (qualifier.isEmpty() || builtinDomain)) {
        found = Sid::administrators();
        foundDomain = kBuiltin;
        foundUse = SidNameUse::Alias;
    } else if (builtinDomain) {
        return LastError::fail(SysErr::NoneMapped);
    } else if (userByName(local8, &id)) {
        found = Sid::forUser(id);
        foundDomain = computerName();
        foundUse = SidNameUse::User;
    } else if (groupByName(local8, &id)) {
        found = Sid::forGroup(id);
        foundDomain = computerName();
        foundUse = SidNameUse::Group;
    } else {
        return LastError::fail(SysErr::NoneMapped);
    }
    if (sid)
        *sid = found;
    if (domain)
        *domain = foundDomain;
    if (use)
        *use = foundUse;
    return true;
}

bool Accounts::lookupSid(const QString& systemName, const Sid& sid, QString* name,
                         QString* domain, SidNameUse* use)
{
    if (!isLocalSystem(systemName))
        return LastError::fail(SysErr::RpcServerUnavailable);
    if (!sid.isValid())
        return LastError::fail(SysErr::InvalidSid);
    QString n;
    // Users and groups report this computer's name; Everyone has no domain and Administrators has
    // BUILTIN.
    QString d = computerName();
    SidNameUse u = SidNameUse::User;
    quint32 id = 0;
    QByteArray nssName;
    if (sid == Sid::everyone()) {
        n = kEveryone;
        d.clear();
        u = SidNameUse::WellKnownGroup;
    } else if (sid == Sid::administrators()) {
        n = kAdministrators;
        d = kBuiltin;
        u = SidNameUse::Alias;
    } else if (sid.isUser(&id) && userById(id, &nssName, nullptr)) {
        n = QString::fromLocal8Bit(nssName);
    } else if (sid.isGroup(&id) && groupById(id, &nssName)) {
        n = QString::fromLocal8Bit(nssName);
        u = SidNameUse::Group;
    } else {
        return LastError::fail(SysErr::NoneMapped);
    }
    if (name)
        *name = n;
    if (domain)
        *domain = d;
    if (use)
        *use = u;
    return true;
}

QVector<Sid> Accounts::identifiersOf(quint32 uid, quint32 gid)
{
    QVector<Sid> out;
    // User and primary group come first and are always present, even for an uid with no account.
    out.append(Sid::forUser(uid));
    out.append(Sid::forGroup(gid));
    QByteArray name;
    if (userById(uid, &name, nullptr)) {
        std::vector<gid_t> groups(32);
        int n = int(groups.size());
        // getgrouplist returns -1 while the vector is too small, usually setting n to the count it
        // needs; when n did not grow the size doubles instead, and past 65536 the loop gives up.
        while (getgrouplist(name.constData(), gid_t(gid), groups.data(), &n) < 0) {
            if (n <= int(groups.size()))
                n = int(groups.size()) * 2;  // an old libc does not say how many
            if (n > 65536)
                break;
            groups.resize(size_t(n));
        }
        // The bound on i keeps reads inside the vector; addOnce drops the primary group that
        // getgrouplist lists again.
        for (int i = 0; i < n && i < int(groups.size()); ++i)
            addOnce(out, Sid::forGroup(groups[size_t(i)]));
    }
    addWellKnown(out, uid);
    return out;
}

QVector<Sid> Accounts::identifiersOf(quint32 uid)
{
    quint32 gid = 0;
    // Without an account the list holds only the user identifier and the well-known ones.
    if (!userById(uid, nullptr, &gid)) {
        QVector<Sid> out{Sid::forUser(uid)};
        addWellKnown(out, uid);
        return out;
    }
    return identifiersOf(uid, gid);
}

QVector<Sid> Accounts::identifiersOfCurrentProcess()
{
    // Effective ids are used, so a process running with effective uid 0 also holds Administrators.
    const uid_t uid = geteuid();
    QVector<Sid> out{Sid::forUser(uid), Sid::forGroup(getegid())};
    // A count of zero asks only how many supplementary groups there are; got may fall short of n.
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = getgroups(n, groups.data());
        for (int i = 0; i < got; ++i)
            addOnce(out, Sid::forGroup(groups[size_t(i)]));
    }
    addWellKnown(out, uid);
    return out;
}
