// Byte layouts of identifiers, entries and lists, and the size rules the
// console's grant and revoke arithmetic depends on.
#include "Acl.h"
#include "LastError.h"
#include "SecurityDescriptor.h"
#include "Sid.h"
#include "SystemMessages.h"

#include <gtest/gtest.h>

namespace {

// Turns a hex string into raw bytes for the expected layouts.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Each case holds the text form, the expected bytes in hex, and the byte length.
struct SidCase {
    const char* text;
    const char* bytes;
    quint32 length;
};

class SidLayout : public ::testing::TestWithParam<SidCase> {};

TEST_P(SidLayout, TextAndBytesAgree)
{
    const SidCase& c = GetParam();
    const Sid s = Sid::fromString(c.text);
    ASSERT_TRUE(s.isValid());
    // Layout: revision byte, sub-authority count, a 6-byte authority, then 4-byte little-endian
    // sub-authorities. For example 1000 = 0x3e8 is stored as e8030000.
    EXPECT_EQ(s.bytes().toHex(), QByteArray(c.bytes));
    EXPECT_EQ(s.length(), c.length);
    // lengthRequired(n) is 8 + 4n: two sub-authorities give 16, none give 8.
    EXPECT_EQ(s.length(), Sid::lengthRequired(s.subAuthorityCount()));
    EXPECT_EQ(s.toString(), QString::fromLatin1(c.text));
    // Building from raw bytes must give an identifier equal to the parsed text.
    EXPECT_EQ(Sid(hex(c.bytes)), s);
}

INSTANTIATE_TEST_SUITE_P(
    Known, SidLayout,
    ::testing::Values(SidCase{"S-1-1-0", "010100000000000100000000", 12},
                      SidCase{"S-1-5-32-544", "01020000000000052000000020020000", 16},
                      SidCase{"S-1-22-1-1000", "0102000000000016" "01000000" "e8030000", 16},
                      SidCase{"S-1-22-2-4294967295", "0102000000000016" "02000000" "ffffffff", 16},
                      // The authority is big-endian over six bytes.
                      SidCase{"S-1-281474976710655", "0100ffffffffffff", 8}));

// The user and group identifiers differ in the first sub-authority: 1 for users, 2 for groups.
TEST(Sid, WellKnownIdentifiers)
{
    EXPECT_EQ(Sid::everyone().toString(), "S-1-1-0");
    EXPECT_EQ(Sid::administrators().toString(), "S-1-5-32-544");
    EXPECT_EQ(Sid::forUser(0).toString(), "S-1-22-1-0");
    EXPECT_EQ(Sid::forGroup(65534).toString(), "S-1-22-2-65534");
    // id starts at 1, so a changed value shows that isUser wrote the 7.
    quint32 id = 1;
    EXPECT_TRUE(Sid::forUser(7).isUser(&id));
    EXPECT_EQ(id, 7u);
    EXPECT_FALSE(Sid::forUser(7).isGroup());
    EXPECT_NE(Sid::forUser(7), Sid::forGroup(7));
}

TEST(Sid, TextsThatAreNoIdentifier)
{
    // Rejected texts include: a missing authority, revision 2, a wrong prefix, a non-numeric part,
    // an empty part, the authority 2^48 (one past the largest six-byte value), and 16
    // sub-authorities (one over the limit of 15).
    for (const char* t : {"", "S-1", "S-2-1-0", "X-1-1-0", "S-1-x-0", "S-1-1--1", "S-1-281474976710656",
                          "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"})
        EXPECT_FALSE(Sid::fromString(t).isValid()) << t;
}

TEST(Sid, DamagedBytesAreRejectedWithTheInvalidSidCode)
{
    const QByteArray good = Sid::administrators().bytes();
    // Byte 0 is the revision and byte 1 the sub-authority count; 16 exceeds the limit of 15.
    QByteArray wrongRevision = good;
    wrongRevision[0] = 2;
    QByteArray tooManySubAuthorities = good;
    tooManySubAuthorities[1] = 16;
    // left(7) is shorter than the 8-byte minimum. left(15) is one byte short of the 16 that the
    // count declares.
    for (const QByteArray& b : {QByteArray(), good.left(7), good.left(15), wrongRevision,
                                tooManySubAuthorities}) {
        // Clearing the code first proves that the failing check itself sets InvalidSid.
        LastError::set(0);
        EXPECT_FALSE(Sid(b).isValid()) << b.toHex().constData();
        EXPECT_EQ(LastError::get(), SysErr::InvalidSid);
        // An invalid identifier compares unequal even to itself.
        EXPECT_FALSE(Sid(b) == Sid(b));
        EXPECT_EQ(Sid(b).toString(), QString());
    }
    // Bytes behind the declared length are not part of the identifier.
    EXPECT_EQ(Sid(good + "tail"), Sid::administrators());
}

TEST(Sid, InitializeRefusesWhatCannotBeStored)
{
    Sid s;
    // Sixteen sub-authorities cannot be stored, and 0x1000000000000 = 2^48 does not fit the
    // six-byte authority.
    EXPECT_FALSE(s.initialize(1, 16));
    EXPECT_EQ(LastError::get(), SysErr::InvalidParameter);
    EXPECT_FALSE(s.initialize(0x1000000000000ull, 1));
    ASSERT_TRUE(s.initialize(Sid::WorldAuthority, 1));
    // With one sub-authority only index 0 exists; index 1 is refused with InvalidParameter.
    EXPECT_FALSE(s.setSubAuthority(1, 5));
    EXPECT_EQ(LastError::get(), SysErr::InvalidParameter);
    EXPECT_TRUE(s.setSubAuthority(0, 0));
    // The world authority with sub-authority 0 is S-1-1-0, the same as everyone().
    EXPECT_EQ(s, Sid::everyone());
}

TEST(AceLayout, HeaderMaskThenIdentifier)
{
    // Entry layout: a type byte, a flags byte, a 2-byte little-endian size, a 4-byte mask, then
    // the identifier. The size is 0x14 = 20 for the 12-byte Everyone identifier and 0x18 = 24 for
    // a 16-byte user.
    const QByteArray allow = Ace::build(Ace::AccessAllowed, 0, 0x101FFFFF, Sid::everyone());
    EXPECT_EQ(allow.toHex(), QByteArray("00001400ffff1f10" "010100000000000100000000"));
    const QByteArray deny = Ace::build(Ace::AccessDenied, 0, 0xF01FF, Sid::forUser(1000));
    EXPECT_EQ(deny.toHex(), QByteArray("01001800ff010f00" "0102000000000016" "01000000e8030000"));
    Ace parsed;
    ASSERT_TRUE(Ace::parse(deny.constData(), quint32(deny.size()), &parsed));
    EXPECT_EQ(parsed.type, Ace::AccessDenied);
    EXPECT_EQ(parsed.size, 24);
    EXPECT_EQ(parsed.mask, 0xF01FFu);
    EXPECT_EQ(parsed.sid, Sid::forUser(1000));
}

TEST(AclLayout, DefaultEveryoneListIsExactlyFull)
{
    const Sid everyone = Sid::everyone();
    Acl acl;
    // 12 + 16 = 28 = 8-byte list header + 8 bytes of entry header and mask + the 12-byte
    // identifier, leaving no spare room.
    ASSERT_TRUE(acl.initialize(everyone.length() + 16, Acl::Revision));
    ASSERT_TRUE(acl.addAccessAllowedAce(Acl::Revision, 0x101FFFFF, everyone));
    EXPECT_EQ(acl.bytes().toHex(),
              QByteArray("02001c0001000000" "00001400ffff1f10" "010100000000000100000000"));
    EXPECT_EQ(acl.bytesFree(), 0u);
    // Even a one-bit mask needs another 20 bytes, so the full list refuses it with
    // AllottedSpaceExceeded.
    EXPECT_FALSE(acl.addAccessAllowedAce(Acl::Revision, 1, everyone));
    EXPECT_EQ(LastError::get(), SysErr::AllottedSpaceExceeded);

    Acl audit;
    ASSERT_TRUE(audit.initialize(28, Acl::Revision));
    // The two flags ask for auditing of both successful and failed access.
    ASSERT_TRUE(audit.addAuditAccessAce(Acl::Revision, 0x101FFFFF, everyone, true, true));
    Ace ace;
    ASSERT_TRUE(audit.getAce(0, &ace));
    EXPECT_EQ(ace.type, Ace::SystemAudit);
    EXPECT_EQ(ace.flags, Ace::SuccessfulAccess | Ace::FailedAccess);
}

// Sizes after each step of building lists and descriptors the way the
// console does: every entry is 8 bytes plus its identifier, a grant makes the
// list "old size + 12 - 4 + identifier length", a revoke takes the entry away.
TEST(SizeRules, ListsAndDescriptorsGrowByTheEntrySize)
{
    const Sid everyone = Sid::everyone();
    const Sid user = Sid::forUser(1000);
    struct Step {
        const char* what;
        quint32 actual;
        quint32 expected;
    };
    Acl dacl;
    // The same exact-fit 28-byte list that the console builds by default.
    dacl.initialize(everyone.length() + 16, Acl::Revision);
    dacl.addAccessAllowedAce(Acl::Revision, 0x101FFFFF, everyone);
    Acl sacl;
    sacl.initialize(everyone.length() + 16, Acl::Revision);
    sacl.addAuditAccessAce(Acl::Revision, 0x101FFFFF, everyone, true, true);
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    // The descriptor length is 20 when empty, 48 once the list is attached, and 76 once both lists
    // are attached.
    const quint32 emptyLength = sd.length();
    sd.setDacl(true, &dacl, false);
    const quint32 withDacl = sd.length();
    sd.setSacl(true, &sacl, false);

    Acl granted;
    // Grant arithmetic: 28 + 12 - 4 + 16 = 52. The 12 - 4 leaves 8 bytes for the entry header and
    // mask, so the new list has room for exactly one more 24-byte entry.
    granted.initialize(dacl.size() + 12 - 4 + user.length(), Acl::Revision);
    // mid(8) skips the old list header, so only the Everyone entry is copied, appended at the end.
    granted.addAce(Acl::Revision, Acl::End, dacl.bytes().mid(8));
    const bool grantFits = granted.addAccessAllowedAce(Acl::Revision, 0xF01FF, user);

    Acl revoked;
    // Revoke arithmetic: 52 - (8 + 16) = 28, the size of the list with only its first entry.
    revoked.initialize(granted.size() - (8 + user.length()), Acl::Revision);
    QByteArray first;
    // Only the raw bytes of entry 0, the Everyone entry, are wanted; the parsed form is not
    // requested.
    granted.getAce(0, nullptr, &first);
    revoked.addAce(Acl::Revision, Acl::End, first);

    // Each step pairs a measured size with the value the console's arithmetic assumes. The loop
    // names the step that differs.
    const Step steps[] = {
        {"identifier with no sub-authority", Sid::lengthRequired(0), 8},
        {"identifier with 15 sub-authorities", Sid::lengthRequired(15), 68},
        {"Everyone", everyone.length(), 12},
        {"user", user.length(), 16},
        {"entry for Everyone", quint32(Ace::build(0, 0, 1, everyone).size()), 8 + 12},
        {"Everyone list", dacl.size(), 28},
        {"empty descriptor", emptyLength, 20},
        {"descriptor with its list", withDacl, 48},
        {"default descriptor", sd.length(), 76},
        {"default descriptor, stored", quint32(sd.toSelfRelative().size()), 76},
        {"list after a grant", granted.size(), 52},
        {"grant fits exactly", quint32(grantFits), 1},
        {"free after the grant", granted.bytesFree(), 0},
        {"entries after the grant", granted.count(), 2},
        {"list after a revoke", revoked.size(), 28},
        {"in use after a revoke", revoked.bytesInUse(), 28},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.actual, s.expected) << s.what;
}

// One initialise call: the requested size and revision, whether it succeeds, the error code left
// behind, and the resulting list size.
struct InitCase {
    quint32 size;
    quint32 revision;
    bool ok;
    quint32 error;
    quint32 resultSize;
};

class AclInitialize : public ::testing::TestWithParam<InitCase> {};

TEST_P(AclInitialize, SizeAndRevisionChecks)
{
    const InitCase& c = GetParam();
    Acl acl;
    // The code is cleared first, so successful calls must leave it at 0.
    LastError::set(0);
    EXPECT_EQ(acl.initialize(c.size, c.revision), c.ok);
    EXPECT_EQ(LastError::get(), c.error);
    EXPECT_EQ(acl.size(), c.resultSize);
    EXPECT_EQ(acl.isValid(), c.ok);
}

// Sizes round down to a multiple of 4 (30 becomes 28, 65535 becomes 65532). Anything under the
// 8-byte header fails with InsufficientBuffer, and 65536 does not fit the 2-byte size field.
// Revisions 2 and 4 are accepted; 1 and 5 are not.
INSTANTIATE_TEST_SUITE_P(Cases, AclInitialize,
                         ::testing::Values(InitCase{8, 2, true, 0, 8},
                                           InitCase{30, 2, true, 0, 28},
                                           InitCase{65535, 4, true, 0, 65532},
                                           InitCase{7, 2, false, SysErr::InsufficientBuffer, 0},
                                           InitCase{65536, 2, false, SysErr::InvalidParameter, 0},
                                           InitCase{28, 1, false, SysErr::UnknownRevision, 0},
                                           InitCase{28, 5, false, SysErr::UnknownRevision, 0}));

TEST(AclEntries, InsertFirstLastAndBetweenThenDelete)
{
    Acl acl;
    // 200 bytes leaves room for five 24-byte entries: 8 + 120 = 128.
    ASSERT_TRUE(acl.initialize(200, Acl::Revision));
    ASSERT_TRUE(acl.addAccessAllowedAce(Acl::Revision, 1, Sid::forUser(1)));
    ASSERT_TRUE(acl.addAccessAllowedAce(Acl::Revision, 3, Sid::forUser(3)));
    // The trailing argument is the insertion index: 0 puts the entry first, 2 puts it in the
    // middle, and 99 (past the end) appends. The masks read 0 to 4 in list order.
    ASSERT_TRUE(acl.addAccessDeniedAce(Acl::Revision, 0, Sid::forUser(0), 0));
    ASSERT_TRUE(acl.addAccessAllowedAce(Acl::Revision, 2, Sid::forUser(2), 2));
    ASSERT_TRUE(acl.addAccessAllowedAce(Acl::Revision, 4, Sid::forUser(4), 99));
    // Joins the masks in list order, so the order of the entries can be read as a string.
    auto order = [&acl] {
        QString s;
        for (quint32 i = 0; i < acl.count(); ++i) {
            Ace a;
            EXPECT_TRUE(acl.getAce(i, &a));
            s += QString::number(a.mask);
        }
        return s;
    };
    EXPECT_EQ(order(), "01234");
    EXPECT_EQ(acl.bytesInUse(), 8u + 5 * 24);
    // Deleting index 2 removes the mask-2 entry, and the later entries move down by one.
    ASSERT_TRUE(acl.deleteAce(2));
    EXPECT_EQ(order(), "0134");
    EXPECT_EQ(acl.bytesInUse(), 8u + 4 * 24);
    EXPECT_TRUE(acl.isValid());
    // After the delete four entries remain, so index 4 is out of range for both reading and
    // deleting.
    EXPECT_FALSE(acl.getAce(4, nullptr));
    EXPECT_EQ(LastError::get(), SysErr::InvalidParameter);
    EXPECT_FALSE(acl.deleteAce(4));
    // "garbage!" is 8 bytes that do not form a valid entry. It is refused with InvalidParameter
    // and the count stays at 4.
    EXPECT_FALSE(acl.addAce(Acl::Revision, Acl::End, QByteArray("garbage!")));
    EXPECT_EQ(LastError::get(), SysErr::InvalidParameter);
    EXPECT_EQ(acl.count(), 4u);
}

// A list read from outside may claim anything; walking it must stay inside its bytes.
TEST(AclEntries, DamagedListsAreRejectedWithoutReadingPastThem)
{
    Acl good;
    // 52 = 8 + 20 + 24. The first entry starts at offset 8 with its size field at 10, and its
    // identifier starts at 16 (revision) with its count at 17.
    good.initialize(52, Acl::Revision);
    good.addAccessAllowedAce(Acl::Revision, 1, Sid::everyone());
    good.addAccessDeniedAce(Acl::Revision, 2, Sid::forUser(5));
    const QByteArray b = good.bytes();
    auto patched = [&b](int at, const char* bytes) {
        QByteArray c = b;
        const QByteArray p = hex(bytes);
        c.replace(at, p.size(), p);
        return c;
    };
    const QByteArray damaged[] = {
        QByteArray(), b.left(7), b.left(51),
        patched(0, "01"),          // revision
        patched(2, "ff00"),        // size beyond the bytes
        patched(2, "1a00"),        // size not a multiple of 4
        patched(4, "0300"),        // one entry more than there is
        patched(4, "ffff"),
        patched(10, "0000"),       // entry of size 0
        patched(10, "0400"),       // entry smaller than its header
        patched(10, "fc00"),       // entry beyond the list
        patched(17, "0f"),         // identifier claims 15 sub-authorities
        patched(16, "09"),         // identifier revision
    };
    for (const QByteArray& d : damaged) {
        // fromBytes takes the bytes as given, so the damage is only found later, by isValid and by
        // each operation.
        const Acl acl = Acl::fromBytes(d);
        LastError::set(0);
        EXPECT_FALSE(acl.isValid()) << d.toHex().constData();
        EXPECT_EQ(LastError::get(), SysErr::InvalidAcl);
        // Indices up to 3 may lie beyond the real or the claimed entries; reading them must
        // neither crash nor run past the bytes.
        for (quint32 i = 0; i < 4; ++i)
            acl.getAce(i, nullptr);  // must not crash
        // A copy keeps the damage, and changing it is refused.
        Acl copy = acl;
        EXPECT_FALSE(copy.addAccessAllowedAce(Acl::Revision, 1, Sid::everyone()));
        EXPECT_FALSE(copy.deleteAce(0));
    }
}

TEST(SystemMessages, TextsEndInALineBreakAndUnknownCodesAreEmpty)
{
    // text keeps the trailing CR LF; trimmedText drops it.
    EXPECT_EQ(SystemMessages::text(5), "Access is denied.\r\n");
    EXPECT_EQ(SystemMessages::trimmedText(5), "Access is denied.");
    EXPECT_EQ(SystemMessages::text(1332),
              "No mapping between account names and security IDs was done.\r\n");
    // Unknown codes give an empty string, not a placeholder.
    EXPECT_EQ(SystemMessages::text(0xDEADBEEF), QString());
    EXPECT_EQ(SystemMessages::trimmedText(99999), QString());
    // Every code the console or its platform layers can raise has a text.
    for (quint32 code : {SysErr::AccessDenied, SysErr::InvalidHandle, SysErr::NotEnoughMemory,
                         SysErr::InvalidParameter, SysErr::InsufficientBuffer,
                         SysErr::DependentServicesRunning, SysErr::InvalidServiceControl,
                         SysErr::ServiceRequestTimeout, SysErr::ServiceAlreadyRunning,
                         SysErr::ServiceDisabled, SysErr::ServiceDoesNotExist,
                         SysErr::ServiceCannotAcceptControl, SysErr::ServiceNotActive,
                         SysErr::ServiceMarkedForDelete, SysErr::ServiceExists,
                         SysErr::UnknownRevision, SysErr::PrivilegeNotHeld, SysErr::NoneMapped,
                         SysErr::InvalidAcl, SysErr::InvalidSid, SysErr::InvalidSecurityDescr,
                         SysErr::AllottedSpaceExceeded, SysErr::RpcServerUnavailable}) {
        const QString t = SystemMessages::text(code);
        // Each text must hold something besides the line break.
        EXPECT_TRUE(t.endsWith("\r\n") && t.size() > 2) << code;
    }
}

}  // namespace
