// Accounts come from this machine's real account database.
#include "Accounts.h"
#include "LastError.h"
#include "SystemMessages.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace {

// `id` answers from the same database; it is the independent witness.
QString idOutput(const QStringList& args)
{
    // Empty on a timeout of 10 s or a nonzero exit, so a failed `id` makes the comparison fail
    // instead of hanging.
    QProcess p;
    p.start(QStringLiteral("id"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

struct NameCase {
    const char* system;
    const char* account;
    bool found;
    // A plain string is used as it is; a prefixed one is resolved at run time because these ids
    // differ from machine to machine.
    const char* sid;  // expected identifier, or "uid:<name>" / "gid:<name>" resolved through id
    SidNameUse use;
    quint32 error;
};

class LookupName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LookupName, MapsNamesOfThisMachine)
{
    const NameCase& c = GetParam();
    QString expected = QString::fromLatin1(c.sid);
    // `nobody` becomes "S-1-22-1-" followed by the uid that `id -u nobody` prints.
    if (expected.startsWith("uid:"))
        expected = "S-1-22-1-" + idOutput({"-u", expected.mid(4)});
    else if (expected.startsWith("gid:"))
        expected = "S-1-22-2-" + QString::fromLocal8Bit(
                                     [&] {
                                         QProcess p;
                                         p.start("getent", {"group", expected.mid(4)});
                                         p.waitForFinished(10000);
                                         // A `getent group` line is name:password:gid:members, so
                                         // field 2 is the gid.
                                         return p.readAllStandardOutput().split(':').value(2);
                                     }())
                                     .trimmed();
    Sid sid;
    QString domain;
    // Set to a value no found case expects, so the check below shows that lookupName wrote it.
    SidNameUse use = SidNameUse::Domain;
    LastError::set(0);
    ASSERT_EQ(Accounts::lookupName(c.system, c.account, &sid, &domain, &use), c.found);
    EXPECT_EQ(LastError::get(), c.error);
    // For names that do not resolve, only the result and the last error are checked.
    if (!c.found)
        return;
    EXPECT_EQ(sid.toString(), expected);
    EXPECT_EQ(use, c.use);

    // And back from the identifier to a name that looks up to the same identifier.
    QString name;
    QString backDomain;
    ASSERT_TRUE(Accounts::lookupSid(QString(), sid, &name, &backDomain));
    EXPECT_EQ(backDomain, domain);
    Sid again;
    // lookupSid's domain may be empty; the name is qualified only when it is not, and it must
    // resolve back to the same identifier.
    const QString qualified = backDomain.isEmpty() ? name : backDomain + "\\" + name;
    ASSERT_TRUE(Accounts::lookupName(QString(), qualified, &again))
        << qualified.toStdString() << " " << LastError::get();
    EXPECT_EQ(again, sid);
}

const quint32 kNone = SysErr::NoneMapped;

// Account names must match exactly, so "ROOT" fails while "Everyone" also matches as "EVERYONE".
// An empty system, "localhost" and "." all mean this machine, and another machine name fails with
// RpcServerUnavailable.
INSTANTIATE_TEST_SUITE_P(
    Names, LookupName,
    ::testing::Values(
        NameCase{"", "root", true, "S-1-22-1-0", SidNameUse::User, 0},
        NameCase{"", "nobody", true, "uid:nobody", SidNameUse::User, 0},
        NameCase{"", "nogroup", true, "gid:nogroup", SidNameUse::Group, 0},
        // Both a user and a group: the user.
        NameCase{"", "daemon", true, "uid:daemon", SidNameUse::User, 0},
        NameCase{"localhost", "root", true, "S-1-22-1-0", SidNameUse::User, 0},
        NameCase{".", ".\\root", true, "S-1-22-1-0", SidNameUse::User, 0},
        NameCase{"", "Everyone", true, "S-1-1-0", SidNameUse::WellKnownGroup, 0},
        NameCase{"", "EVERYONE", true, "S-1-1-0", SidNameUse::WellKnownGroup, 0},
        NameCase{"", "Administrators", true, "S-1-5-32-544", SidNameUse::Alias, 0},
        NameCase{"", "BUILTIN\\Administrators", true, "S-1-5-32-544", SidNameUse::Alias, 0},
        NameCase{"", "no-such-account-q7", false, "", SidNameUse::User, kNone},
        NameCase{"", "", false, "", SidNameUse::User, kNone},
        NameCase{"", "ROOT", false, "", SidNameUse::User, kNone},
        NameCase{"", "OTHERDOMAIN\\root", false, "", SidNameUse::User, kNone},
        NameCase{"", "BUILTIN\\root", false, "", SidNameUse::User, kNone},
        NameCase{"faraway-server", "root", false, "", SidNameUse::User, SysErr::RpcServerUnavailable},
        NameCase{"\\\\faraway-server", "Everyone", false, "", SidNameUse::User,
                 SysErr::RpcServerUnavailable}));

TEST(LookupName, ThisHostsOwnNameIsTheLocalSystem)
{
    char host[256] = {};
    // The buffer is zeroed and one byte is kept back, so the name is NUL-terminated even if
    // gethostname truncates it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const QString h = QString::fromLocal8Bit(host);
    // This host's name counts as the local system in any letter case and with a leading "\\".
    for (const QString& system : {h, h.toUpper(), "\\\\" + h}) {
        Sid sid;
        EXPECT_TRUE(Accounts::lookupName(system, "root", &sid)) << system.toStdString();
        EXPECT_EQ(sid, Sid::forUser(0));
    }
    Sid sid;
    QString domain;
    EXPECT_TRUE(Accounts::lookupName(QString(), h.toLower() + "\\root", &sid, &domain));
    // The domain reported for the host is its name in upper case, the same as computerName.
    EXPECT_EQ(domain, h.toUpper());
    EXPECT_EQ(Accounts::computerName(), h.toUpper());
}

TEST(LookupSid, UnknownIdentifiersDoNotMap)
{
    QString name;
    // An uid with no account, an identifier from another domain and one outside the user
    // (S-1-22-1) and group (S-1-22-2) ranges each give NoneMapped.
    for (const Sid& s : {Sid::forUser(3999999999u), Sid::fromString("S-1-5-21-1-2-3-500"),
                         Sid::fromString("S-1-22-3-0")}) {
        EXPECT_FALSE(Accounts::lookupSid(QString(), s, &name)) << s.toString().toStdString();
        EXPECT_EQ(LastError::get(), SysErr::NoneMapped);
    }
    // Bytes that are not an identifier give InvalidSid, a different error from NoneMapped.
    EXPECT_FALSE(Accounts::lookupSid(QString(), Sid(QByteArray("bad")), &name));
    EXPECT_EQ(LastError::get(), SysErr::InvalidSid);
    EXPECT_FALSE(Accounts::lookupSid("faraway-server", Sid::forUser(0), &name));
    EXPECT_EQ(LastError::get(), SysErr::RpcServerUnavailable);
}

// Converted to strings and sorted so the comparison does not depend on the order in which
// identifiers are returned.
QStringList sorted(const QVector<Sid>& sids)
{
    QStringList out;
    for (const Sid& s : sids)
        out << s.toString();
    out.sort();
    return out;
}

// The groups `id -G` reports for the account, as identifiers, plus the well-known ones.
QStringList expectedIdentifiers(const QString& user, bool administrator)
{
    // Starts with the account's user identifier and Everyone, adds one group identifier for each
    // gid `id -G` lists, adds Administrators only for uid 0, and removes duplicates.
    QStringList out{"S-1-22-1-" + idOutput({"-u", user}), "S-1-1-0"};
    for (const QString& gid : idOutput({"-G", user}).split(' ', Qt::SkipEmptyParts))
        out << "S-1-22-2-" + gid;
    if (administrator)
        out << "S-1-5-32-544";
    out.removeDuplicates();
    out.sort();
    return out;
}

TEST(ProcessIdentifiers, AccountsHoldTheirGroupsEveryoneAndRootAdministrators)
{
    QStringList users{"root", "nobody", "daemon"};
    // postgres is checked only where it exists.
    if (getpwnam("postgres"))
        users << "postgres";  // member of a supplementary group on a test machine
    for (const QString& user : users) {
        const quint32 uid = idOutput({"-u", user}).toUInt();
        EXPECT_EQ(sorted(Accounts::identifiersOf(uid)), expectedIdentifiers(user, uid == 0))
            << user.toStdString();
    }
    // The current process is compared with its effective user's name and the effective uid's
    // administrator status.
    EXPECT_EQ(sorted(Accounts::identifiersOfCurrentProcess()),
              expectedIdentifiers(idOutput({"-un"}), geteuid() == 0));
}

TEST(ProcessIdentifiers, AnUidWithoutAccountHoldsItsOwnIdentifiersOnly)
{
    // An uid with no account has no groups to look up, so it holds only what it is given: its user
    // identifier, Everyone, and the group identifier when a gid is passed.
    const quint32 uid = 3999999999u;
    EXPECT_EQ(sorted(Accounts::identifiersOf(uid, 77)),
              QStringList({"S-1-1-0", "S-1-22-1-3999999999", "S-1-22-2-77"}));
    EXPECT_EQ(sorted(Accounts::identifiersOf(uid)), QStringList({"S-1-1-0", "S-1-22-1-3999999999"}));
}

}  // namespace
