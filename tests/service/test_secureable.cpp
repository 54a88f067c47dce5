// The secureable object: its default descriptor, grant/deny/revoke on a
// secured object, descriptor import, and the exact error messages.
#include "AccessCheck.h"
#include "Accounts.h"
#include "ESecObjError.h"
#include "EServiceMgrError.h"
#include "LastError.h"
#include "SecureableTestSupport.h"
#include "SystemMessages.h"
#include "TSecureableObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A secured object that keeps its descriptor in memory, as a service or a
// key keeps it: writes replace the discretionary list only.
class StoredObject : public TSecureableObject {
public:
    // stored stands for the object's persistent self-relative descriptor; applies counts the
    // writes.
    explicit StoredObject(const QByteArray& initial) : stored(initial) {}

    // The in-memory descriptor is serialised and then released before the failure check. A forced
    // failure therefore throws without touching stored, which is what the Failures suite relies
    // on.
    void ApplySecurity() override
    {
        ++applies;
        const QByteArray ours = selfRelativeDescriptor();
        ReleaseSecurity();
        if (failApply)
            throw ESecObjError("Apply Failed", SysErr::AccessDenied);
        QByteArray merged;
        // Only the discretionary list is merged into stored; owner, group and system list are kept
        // from stored. If the ASSERT fails, the method returns before stored is replaced.
        ASSERT_TRUE(SecurityDescriptor::mergeParts(stored, SecurityDescriptor::DaclInformation, ours, &merged));
        stored = merged;
    }
    // Only the header and the discretionary list are handed to ImportDescriptor. If selection
    // fails, the step raises the current last error as "Read Failed".
    void ReadSecurity() override
    {
        QByteArray dacl;
        if (!SecurityDescriptor::selectParts(stored, SecurityDescriptor::DaclInformation, &dacl))
            throw ESecObjError("Read Failed", LastError::get());
        ImportDescriptor(dacl);
    }

    QByteArray stored;
    int applies = 0;
    bool failApply = false;
};

// A descriptor whose list has the given entries, as the object would store it.
QByteArray descriptorWith(const std::vector<std::pair<Ace::Type, Sid>>& entries, bool withList = true)
{
    // The list is sized to fit exactly: header plus header-and-mask and identifier for each entry.
    // One Everyone entry gives 8 + 8 + 12 = 28.
    quint32 size = Acl::HeaderLength;
    for (const auto& e : entries)
        size += Ace::HeaderAndMaskLength + e.second.length();
    Acl acl;
    acl.initialize(size, Acl::Revision);
    for (const auto& e : entries)
        acl.addAce(Acl::Revision, Acl::End, Ace::build(e.first, 0, AccessRights::ServiceAllAccess, e.second));
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    // With withList false the result is a bare 20-byte header with no discretionary list, which
    // the "without list" failures rely on.
    if (withList)
        sd.setDacl(true, &acl, false);
    return sd.toSelfRelative();
}

// The grants below expect the account name "nobody" to resolve to this identifier.
const Sid kNobody = Sid::fromString("S-1-22-1-65534");
const QString kNobodyText = "A:S-1-22-1-65534";

struct FormatCase {
    const char* text;
    quint32 code;
    const char* message;
};

class ErrorMessage : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ErrorMessage, TextSystemTextAndHexCode)
{
    const FormatCase& c = GetParam();
    // The message is the step text, a blank, the trimmed system text, a blank, then the code as
    // lowercase hex in "(0x...)".
    const ESecObjError e(c.text, c.code);
    EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
    EXPECT_EQ(e.ErrorCode, c.code);
    EXPECT_STREQ(e.what(), c.message);
    const EServiceMgrError s(c.text, c.code);
    // The service manager error formats the same text in the same way.
    EXPECT_EQ(s.message(), e.message());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorMessage,
    ::testing::Values(
        FormatCase{"Error Openning Service", 5, "Error Openning Service Access is denied. (0x5)"},
        FormatCase{"LookupAccountName Failed", 1332,
                   "LookupAccountName Failed No mapping between account names and security IDs was done. (0x534)"},
        FormatCase{"GetAce Failed", 1314, "GetAce Failed A required privilege is not held by the client. (0x522)"},
        FormatCase{"Error Openning Service", 1060,
                   "Error Openning Service The specified service does not exist as an installed service. (0x424)"},
        // An unknown code has no system text: two blanks before the bracket.
        FormatCase{"Some Step", 0xDEADBEEF, "Some Step  (0xdeadbeef)"},
        FormatCase{"Some Step", 0, "Some Step The operation completed successfully. (0x0)"}));

TEST(DefaultDescriptor, EveryoneWithTheFullMaskInBothLists)
{
    // A stale code is set first; building the object must leave 0 behind.
    LastError::set(1234);
    StoredObject obj({});
    EXPECT_EQ(LastError::get(), 0u);
    ASSERT_TRUE(obj.descriptor() && obj.dacl() && obj.sacl());
    // The default descriptor has no owner or group. Its length is 20 + 28 + 28 = 76. Both lists
    // hold one Everyone entry with mask 0x101FFFFF and differ only in the entry's type and flag
    // bytes.
    EXPECT_EQ(obj.owner(), nullptr);
    EXPECT_EQ(obj.group(), nullptr);
    EXPECT_EQ(obj.dacl()->bytes().toHex(),
              QByteArray("02001c0001000000" "00001400ffff1f10" "010100000000000100000000"));
    EXPECT_EQ(obj.sacl()->bytes().toHex(),
              QByteArray("02001c0001000000" "02c01400ffff1f10" "010100000000000100000000"));
    EXPECT_EQ(obj.descriptor()->control(), SecurityDescriptor::DaclPresent | SecurityDescriptor::SaclPresent);
    EXPECT_EQ(obj.descriptor()->length(), 76u);
    EXPECT_TRUE(obj.descriptor()->isValid());
    // Releasing drops every in-memory part at once.
    obj.ReleaseSecurity();
    EXPECT_EQ(obj.descriptor(), nullptr);
    EXPECT_EQ(obj.dacl(), nullptr);
    EXPECT_EQ(obj.sacl(), nullptr);
}

TEST(Grant, AllowTwiceAddsTwoEntriesAtTheEnd)
{
    StoredObject obj(descriptorWith({{Ace::AccessAllowed, Sid::everyone()}}));
    quint32 size = 0;
    // Passing true grants (allows), and the entry goes at the end. Size 28 + 12 - 4 + 16 = 52.
    ASSERT_TRUE(obj.GrantAccess("", "nobody", AccessRights::ServiceAllAccess, true));
    EXPECT_EQ(entriesOf(obj.stored, false, &size), "A:S-1-1-0 " + kNobodyText);
    EXPECT_EQ(size, 28u + 12 - 4 + 16);
    ASSERT_TRUE(obj.GrantAccess("", "nobody", AccessRights::ServiceAllAccess, true));
    EXPECT_EQ(entriesOf(obj.stored, false, &size), "A:S-1-1-0 " + kNobodyText + " " + kNobodyText);
    // A second identical grant is not merged with the first: another 24 bytes gives 76, and each
    // grant writes once.
    EXPECT_EQ(size, 28u + 2 * 24);
    EXPECT_EQ(obj.applies, 2);
}

TEST(Grant, DenyGoesBeforeEveryEntryAndTakesEffect)
{
    StoredObject obj(descriptorWith({{Ace::AccessAllowed, Sid::everyone()}, {Ace::AccessAllowed, kNobody}}));
    const QVector<Sid> nobody = Accounts::identifiersOf(65534);
    // Before the denial, nobody gets start access through its own allow entry or through Everyone.
    EXPECT_TRUE(AccessCheck::check(obj.stored, nobody, AccessRights::ServiceStart, GenericMapping::service()));

    // Passing false denies, and the entry goes in front of all others. Afterwards the access check
    // refuses nobody, while root (uid 0) still gets start access.
    ASSERT_TRUE(obj.GrantAccess("", "nobody", AccessRights::ServiceAllAccess, false));
    EXPECT_EQ(entriesOf(obj.stored), "D:S-1-22-1-65534 A:S-1-1-0 " + kNobodyText);
    EXPECT_FALSE(AccessCheck::check(obj.stored, nobody, AccessRights::ServiceStart, GenericMapping::service()));
    EXPECT_TRUE(AccessCheck::check(obj.stored, Accounts::identifiersOf(0), AccessRights::ServiceStart,
                                   GenericMapping::service()));
}

TEST(Grant, GroupsAndWellKnownNamesCanBeGranted)
{
    StoredObject obj(descriptorWith({}));
    ASSERT_TRUE(obj.GrantAccess("", "nogroup", AccessRights::ServiceAllAccess, true));
    // Groups and well-known names resolve as well; entries are appended in the order they are
    // granted.
    ASSERT_TRUE(obj.GrantAccess("localhost", "Administrators", AccessRights::ServiceAllAccess, true));
    Sid nogroup;
    ASSERT_TRUE(Accounts::lookupName("", "nogroup", &nogroup));
    EXPECT_EQ(entriesOf(obj.stored), "A:" + nogroup.toString() + " A:S-1-5-32-544");
}

TEST(Revoke, RemovesOnlyTheFirstEntryOfTheAccount)
{
    StoredObject obj(descriptorWith({{Ace::AccessAllowed, Sid::everyone()},
                                     {Ace::AccessDenied, kNobody},
                                     {Ace::AccessAllowed, kNobody}}));
    quint32 size = 0;
    // The first entry for nobody is the denial. Removing it leaves 8 + 20 + 24 = 52 bytes; the
    // second revoke leaves 28.
    ASSERT_TRUE(obj.RevokeAccess("nobody", ""));
    EXPECT_EQ(entriesOf(obj.stored, false, &size), "A:S-1-1-0 " + kNobodyText);
    EXPECT_EQ(size, 8u + 20 + 24);
    ASSERT_TRUE(obj.RevokeAccess("nobody", ""));
    EXPECT_EQ(entriesOf(obj.stored, false, &size), "A:S-1-1-0");
    EXPECT_EQ(size, 28u);
}

// operation runs against stored. message and code are what the raised error must carry, and
// failApply makes the write throw.
struct FailureCase {
    const char* name;
    std::function<void(StoredObject&)> operation;
    QByteArray stored;
    const char* message;
    quint32 code;
    bool failApply = false;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

// A failed grant or revoke leaves the secured object's descriptor as it was.
TEST_P(Failures, RaiseTheStepsTextAndKeepTheObjectsDescriptor)
{
    const FailureCase& c = GetParam();
    StoredObject obj(c.stored);
    obj.failApply = c.failApply;
    try {
        c.operation(obj);
        FAIL() << "no error";
    } catch (const ESecObjError& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        EXPECT_EQ(e.ErrorCode, c.code);
    }
    // After any failure stored is unchanged byte for byte.
    EXPECT_EQ(obj.stored, c.stored);
}

// The one-entry Everyone descriptor with its 28-byte list, shared by most failure cases.
const QByteArray kEveryoneOnly = descriptorWith({{Ace::AccessAllowed, Sid::everyone()}});

// Each case names the step that fails. Revoking an account with no entry reports GetAce with code
// 1314. Unknown names and remote systems fail at lookup. A descriptor without a list fails when
// the list is read, and the step named differs between grant and revoke.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"RevokeWithoutEntry", [](StoredObject& o) { o.RevokeAccess("nobody", ""); }, kEveryoneOnly,
                    "GetAce Failed A required privilege is not held by the client. (0x522)", 1314},
        FailureCase{"GrantUnknownAccount",
                    [](StoredObject& o) { o.GrantAccess("", "no-such-account-q7", 0xF01FF, true); }, kEveryoneOnly,
                    "LookupAccountName Failed No mapping between account names and security IDs was done. (0x534)",
                    1332},
        FailureCase{"RevokeUnknownAccount", [](StoredObject& o) { o.RevokeAccess("no-such-account-q7", ""); },
                    kEveryoneOnly,
                    "LookupAccountName Failed No mapping between account names and security IDs was done. (0x534)",
                    1332},
        FailureCase{"GrantOnAnotherSystem", [](StoredObject& o) { o.GrantAccess("faraway", "root", 0xF01FF, true); },
                    kEveryoneOnly, "LookupAccountName Failed The RPC server is unavailable. (0x6ba)", 1722},
        FailureCase{"GrantWithoutList", [](StoredObject& o) { o.GrantAccess("", "root", 0xF01FF, false); },
                    descriptorWith({}, false),
                    "GetSecurityDescriptorDacl failed The access control list (ACL) structure is invalid. (0x538)",
                    1336},
        FailureCase{"RevokeWithoutList", [](StoredObject& o) { o.RevokeAccess("root", ""); },
                    descriptorWith({}, false),
                    "GetTheDescriptor Failed The access control list (ACL) structure is invalid. (0x538)", 1336},
        FailureCase{"ListWouldOverflow", [](StoredObject& o) { o.GrantAccess("", "root", 0xF01FF, true); },
                    [] {
                        // 8 + 3276 * 20 bytes: one more entry passes the largest list size.
                        std::vector<std::pair<Ace::Type, Sid>> many(3276, {Ace::AccessAllowed, Sid::everyone()});
                        // The list holds 8 + 3276 * 20 = 65528 bytes. A grant for root needs 24
                        // more, 65552, which is over the 65535 a list size can hold, so
                        // InitializeAcl refuses it with code 87.
                        return descriptorWith(many);
                    }(),
                    "InitializeAcl Failed The parameter is incorrect. (0x57)", 87},
        FailureCase{"ApplyFails", [](StoredObject& o) { o.GrantAccess("", "root", 0xF01FF, true); }, kEveryoneOnly,
                    "Apply Failed Access is denied. (0x5)", 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The descriptor has owner 0, a defaulted group 0, a one-entry deny list and no system list.
TEST(Import, FillsTheFieldsFromStoredBytesAndRefusesDamage)
{
    StoredObject obj({});
    Sid owner = Sid::forUser(0);
    Sid group = Sid::forGroup(0);
    Acl dacl;
    dacl.initialize(28, Acl::Revision);
    dacl.addAccessDeniedAce(Acl::Revision, 1, Sid::everyone());
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    sd.setOwner(&owner, false);
    sd.setGroup(&group, true);
    sd.setDacl(true, &dacl, false);
    const QByteArray bytes = sd.toSelfRelative();

    // The import fills owner, group and list from the bytes. Serialising again gives the same
    // bytes, so the group's defaulted flag is kept too.
    obj.ImportDescriptor(bytes);
    ASSERT_TRUE(obj.owner() && obj.group() && obj.dacl());
    EXPECT_EQ(*obj.owner(), owner);
    EXPECT_EQ(*obj.group(), group);
    EXPECT_EQ(obj.sacl(), nullptr);  // none stored, none made up
    EXPECT_EQ(obj.dacl()->bytes(), dacl.bytes());
    EXPECT_EQ(obj.descriptor()->toSelfRelative(), bytes);

    // 30 bytes cut the descriptor short, so the import fails at MakeAbsoluteSD and the fields from
    // the earlier import are cleared.
    EXPECT_EQ(messageOf([&] { obj.ImportDescriptor(bytes.left(30)); }),
              "MakeAbsoluteSD Failed The security descriptor structure is invalid. (0x53a)");
    EXPECT_EQ(obj.descriptor(), nullptr);
    EXPECT_EQ(obj.dacl(), nullptr);
    EXPECT_EQ(obj.owner(), nullptr);
    EXPECT_EQ(obj.group(), nullptr);
}

TEST(Lookup, GivesTheIdentifierAndDomain)
{
    StoredObject obj({});
    QString domain;
    // The optional third argument receives the domain, which for local accounts is the computer
    // name. An empty name fails with code 1332.
    EXPECT_EQ(obj.LookupSid("", "root", &domain), Sid::forUser(0));
    EXPECT_EQ(domain, Accounts::computerName());
    EXPECT_EQ(obj.LookupSid("", "Everyone"), Sid::everyone());
    EXPECT_EQ(messageOf([&] { obj.LookupSid("", ""); }),
              "LookupAccountName Failed No mapping between account names and security IDs was done. (0x534)");
}

}  // namespace
