// Descriptors: the stored (self-relative) layout, the round trip to the
// absolute form and back, and the checks that keep damaged bytes out.
#include "LastError.h"
#include "OwnedSecurityDescriptor.h"
#include "SecurityDescriptor.h"
#include "SystemMessages.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Owns the parts an absolute descriptor points at.
struct Built {
    // User 1000 and group 100 each take 16 bytes (8 plus two 4-byte sub-authorities), and the
    // layout test depends on those sizes.
    Sid owner = Sid::forUser(1000);
    Sid group = Sid::forGroup(100);
    Acl dacl;
    Acl sacl;
    SecurityDescriptor sd;

    // Parts is a bit set. NullDacl is applied after Dacl, so if both bits are set the list ends up
    // present but with a null pointer.
    enum Parts { None = 0, Owner = 1, Group = 2, Dacl = 4, Sacl = 8, NullDacl = 16 };

    // Both lists are always filled, even when they are not attached, so Built(0).dacl and
    // Built(0).sacl can serve as reference bytes. Each is 28 bytes: an 8-byte list header plus one
    // 20-byte Everyone entry (8 bytes of header and mask, 12 of identifier).
    explicit Built(int parts)
    {
        dacl.initialize(28, Acl::Revision);
        dacl.addAccessAllowedAce(Acl::Revision, 0x101FFFFF, Sid::everyone());
        sacl.initialize(28, Acl::Revision);
        sacl.addAuditAccessAce(Acl::Revision, 0x101FFFFF, Sid::everyone(), true, true);
        // The descriptor must be initialised before anything is attached; on an uninitialised one
        // setDacl fails with UnknownRevision.
        sd.initialize(SecurityDescriptor::Revision);
        if (parts & Owner)
            sd.setOwner(&owner, true);
        if (parts & Group)
            sd.setGroup(&group, false);
        if (parts & Dacl)
            sd.setDacl(true, &dacl, false);
        if (parts & NullDacl)
            sd.setDacl(true, nullptr, true);
        if (parts & Sacl)
            sd.setSacl(true, &sacl, false);
    }
};

// The temporary Built lives until the end of the full expression, so toSelfRelative still reads
// live owner, group and lists, and the returned bytes stand on their own.
QByteArray fullDescriptor() { return Built(Built::Owner | Built::Group | Built::Dacl | Built::Sacl).sd.toSelfRelative(); }

TEST(SelfRelativeLayout, HeaderThenListsThenIdentifiers)
{
    const QByteArray b = fullDescriptor();
    // 20 header + 28 + 28 for the two lists + 16 + 16 for the two identifiers = 108 bytes.
    ASSERT_EQ(b.size(), 20 + 28 + 28 + 16 + 16);
    // revision, sbz1, control (self-relative, both lists present, owner defaulted),
    // then the offsets of owner, group, system list and discretionary list.
    EXPECT_EQ(b.left(20).toHex(), QByteArray("01001580" "4c000000" "5c000000" "14000000" "30000000"));
    // The parts follow the header in the order system list, discretionary list, owner, group: 0x14
    // + 28 = 0x30, 0x30 + 28 = 0x4c, 0x4c + 16 = 0x5c, and 0x5c + 16 = 0x6c = 108, the end.
    EXPECT_EQ(b.mid(0x14, 28), Built(0).sacl.bytes());
    EXPECT_EQ(b.mid(0x30, 28), Built(0).dacl.bytes());
    EXPECT_EQ(b.mid(0x4c, 16), Sid::forUser(1000).bytes());
    EXPECT_EQ(b.mid(0x5c, 16), Sid::forGroup(100).bytes());
    // For an undamaged descriptor the reported length is exactly its byte count.
    EXPECT_EQ(SecurityDescriptor::selfRelativeLength(b), quint32(b.size()));
}

TEST(SelfRelativeLayout, TooSmallABufferGivesTheLengthNeeded)
{
    Built d(Built::Dacl);
    // n is in and out: the buffer size goes in, and on failure the required size comes back.
    quint32 n = 10;
    char small[10];
    EXPECT_FALSE(d.sd.makeSelfRelative(small, &n));
    EXPECT_EQ(LastError::get(), SysErr::InsufficientBuffer);
    // 48 = 20-byte header + the 28-byte discretionary list; no owner or group is attached.
    EXPECT_EQ(n, 48u);
    QByteArray buf(int(n), '\0');
    // Calling again with the reported size succeeds and writes the same bytes that toSelfRelative
    // returns.
    EXPECT_TRUE(d.sd.makeSelfRelative(buf.data(), &n));
    EXPECT_EQ(buf, d.sd.toSelfRelative());
}

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, AbsoluteAndBackGivesTheSameBytes)
{
    Built d(GetParam());
    ASSERT_TRUE(d.sd.isValid());
    const QByteArray stored = d.sd.toSelfRelative();
    ASSERT_FALSE(stored.isEmpty());
    // length() of the absolute descriptor is the size its self-relative form takes.
    EXPECT_EQ(quint32(stored.size()), d.sd.length());

    // Slots in makeAbsolute's argument order: descriptor, discretionary list, system list, owner,
    // group.
    quint32 sizes[5] = {};
    // With every buffer null and every size zero, the call only reports sizes. It fails with
    // InsufficientBuffer and gives zero for each part that is absent.
    EXPECT_FALSE(SecurityDescriptor::makeAbsolute(stored, nullptr, &sizes[0], nullptr, &sizes[1],
                                                  nullptr, &sizes[2], nullptr, &sizes[3], nullptr,
                                                  &sizes[4]));
    EXPECT_EQ(LastError::get(), SysErr::InsufficientBuffer);
    const int p = GetParam();
    EXPECT_EQ(sizes[0], SecurityDescriptor::MinLength);
    // NullDacl reports size 0: the list is present but has no bytes to copy.
    EXPECT_EQ(sizes[1], (p & Built::Dacl) ? 28u : 0u);
    EXPECT_EQ(sizes[2], (p & Built::Sacl) ? 28u : 0u);
    EXPECT_EQ(sizes[3], (p & Built::Owner) ? 16u : 0u);
    EXPECT_EQ(sizes[4], (p & Built::Group) ? 16u : 0u);

    SecurityDescriptor sd;
    Acl dacl, sacl;
    Sid owner, group;
    ASSERT_TRUE(SecurityDescriptor::makeAbsolute(stored, &sd, &sizes[0], &dacl, &sizes[1], &sacl,
                                                 &sizes[2], &owner, &sizes[3], &group, &sizes[4]));
    EXPECT_TRUE(sd.isValid());
    // The converted descriptor is absolute, so the self-relative control bit is cleared.
    EXPECT_FALSE(sd.control() & SecurityDescriptor::SelfRelative);
    EXPECT_EQ(sd.length(), d.sd.length());
    // Converting back gives the original bytes, so flags, part order and offsets survive the round
    // trip.
    EXPECT_EQ(sd.toSelfRelative(), stored);
    bool present = false;
    Acl* list = nullptr;
    // The third argument (the defaulted flag) is not asked for.
    sd.getDacl(&present, &list, nullptr);
    // With NullDacl the list counts as present while the pointer stays null.
    EXPECT_EQ(present, bool(p & (Built::Dacl | Built::NullDacl)));
    EXPECT_EQ(list != nullptr, bool(p & Built::Dacl));
}

// The name generator appends the bit value, so Owner|Group becomes Parts3 and the full set becomes
// Parts15.
INSTANTIATE_TEST_SUITE_P(Parts, RoundTrip,
                         ::testing::Values(Built::None, Built::Dacl, Built::NullDacl,
                                           Built::Owner | Built::Group, Built::Sacl | Built::Owner,
                                           Built::Owner | Built::Group | Built::Dacl | Built::Sacl),
                         [](const auto& info) { return "Parts" + std::to_string(info.param); });

TEST(SelfRelativeChecks, EveryTruncationIsRejected)
{
    const QByteArray b = fullDescriptor();
    // Prefixes of length 0 to 107 are checked. Even the bare 20-byte header fails, because its
    // offsets point past the bytes given. Each rejection sets the InvalidSecurityDescr code.
    for (int n = 0; n < b.size(); ++n) {
        EXPECT_FALSE(SecurityDescriptor::isValidSelfRelative(b.left(n))) << n;
        EXPECT_EQ(LastError::get(), SysErr::InvalidSecurityDescr);
    }
}

TEST(SelfRelativeChecks, DamagedHeadersAndPartsAreRejected)
{
    const QByteArray b = fullDescriptor();
    // patched returns a copy of b with the decoded hex written over it at `at`. The size stays the
    // same, so only the named field changes.
    auto patched = [&b](int at, const char* h) {
        QByteArray c = b;
        const QByteArray p = QByteArray::fromHex(h);
        c.replace(at, p.size(), p);
        return c;
    };
    // Offsets in these cases: 0x6c = 108 is exactly the end. A group at 0x68 would need bytes up
    // to 120. 0x30 + 2 is the discretionary list's size field, 0x30 + 10 is the size of its first
    // entry, and 0x4c + 1 is the owner's sub-authority count, set to 15.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"revision", patched(0, "02")},
        {"absolute flag", patched(3, "00")},
        {"owner inside the header", patched(4, "04000000")},
        {"owner beyond the end", patched(4, "6c000000")},
        {"owner offset huge", patched(4, "ffffffff")},
        {"group straddles the end", patched(8, "68000000")},
        {"system list beyond the end", patched(12, "f0000000")},
        {"discretionary list size beyond the end", patched(0x30 + 2, "f000")},
        {"entry of size zero", patched(0x30 + 10, "0000")},
        {"identifier of the owner damaged", patched(0x4c + 1, "0f")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SecurityDescriptor::isValidSelfRelative(c.bytes)) << c.what;
        // Every damaged case must fail three ways: validation, the length query (which gives 0),
        // and loading into an owned descriptor.
        EXPECT_EQ(SecurityDescriptor::selfRelativeLength(c.bytes), 0u) << c.what;
        OwnedSecurityDescriptor loaded;
        EXPECT_FALSE(loaded.load(c.bytes)) << c.what;
        EXPECT_EQ(LastError::get(), SysErr::InvalidSecurityDescr) << c.what;
    }
    // A list that is not present is not looked at, whatever its offset says.
    EXPECT_TRUE(SecurityDescriptor::isValidSelfRelative(patched(2, "0480")));
}

TEST(SelfRelativeChecks, RandomDamageNeverCrashesAndWhatPassesConverts)
{
    const QByteArray good = fullDescriptor();
    // A fixed seed replays the same 4000 damaged inputs on every run, so any failure can be
    // reproduced.
    std::mt19937 rng(20240611);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray b = good;
        // Each round overwrites 1 to 4 random bytes, and about one round in four is also
        // truncated, to a length from 0 up to the full size.
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i)
            b[int(rng() % quint32(b.size()))] = char(rng());
        if (rng() % 4 == 0)
            b.truncate(int(rng() % quint32(b.size() + 1)));
        if (!SecurityDescriptor::isValidSelfRelative(b))
            continue;
        ++accepted;
        OwnedSecurityDescriptor loaded;
        // Whatever passes validation must load, stay valid and serialise again; ASSERT stops at
        // the first input where it doesn't.
        ASSERT_TRUE(loaded.load(b));
        ASSERT_TRUE(loaded.sd.isValid());
        const QByteArray again = loaded.sd.toSelfRelative();
        EXPECT_EQ(quint32(again.size()), SecurityDescriptor::selfRelativeLength(b));
        EXPECT_TRUE(SecurityDescriptor::isValidSelfRelative(again));
    }
    EXPECT_GT(accepted, 0);  // some damage (masks, sub-authorities) leaves a sound descriptor
}

TEST(AbsoluteDescriptor, UninitialisedOrDamagedPartsAreRefused)
{
    // A default-constructed descriptor has never been initialised, so every operation on it is
    // refused.
    SecurityDescriptor none;
    Acl list;
    EXPECT_FALSE(none.setDacl(true, &list, false));
    EXPECT_EQ(LastError::get(), SysErr::UnknownRevision);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(LastError::get(), SysErr::InvalidSecurityDescr);
    EXPECT_TRUE(none.toSelfRelative().isEmpty());
    // A revision of 2 is refused.
    EXPECT_FALSE(none.initialize(2));

    Built d(Built::Dacl);
    // These bytes are only an 8-byte list header with no entry bytes behind it. The descriptor's
    // own validity check therefore covers the attached list as well.
    Acl broken = Acl::fromBytes(QByteArray::fromHex("02001c0005000000"));
    d.sd.setDacl(true, &broken, false);
    EXPECT_FALSE(d.sd.isValid());
    // An invalid descriptor serialises to an empty array rather than partial bytes.
    EXPECT_TRUE(d.sd.toSelfRelative().isEmpty());
    Sid badOwner(QByteArray("xx"));
    // The sound list is put back first, so the later failure comes from the bad owner alone.
    d.sd.setDacl(true, &d.dacl, false);
    d.sd.setOwner(&badOwner, false);
    EXPECT_FALSE(d.sd.isValid());
}

TEST(DescriptorParts, SelectAndMergeTouchOnlyTheNamedParts)
{
    const QByteArray full = fullDescriptor();
    QByteArray daclOnly;
    // selectParts keeps the header and only the named parts: 20 + 28 = 48 bytes.
    ASSERT_TRUE(SecurityDescriptor::selectParts(full, SecurityDescriptor::DaclInformation, &daclOnly));
    EXPECT_EQ(daclOnly.size(), 20 + 28);
    EXPECT_EQ(daclOnly.mid(20), Built(0).dacl.bytes());

    // New list: a denial for user 7 before Everyone.
    Built source(Built::Dacl);
    Acl other;
    // 52 = 8-byte header + a 24-byte denial (16-byte user identifier) + a 20-byte Everyone entry.
    other.initialize(52, Acl::Revision);
    other.addAccessDeniedAce(Acl::Revision, 0xF01FF, Sid::forUser(7));
    other.addAccessAllowedAce(Acl::Revision, 0x101FFFFF, Sid::everyone());
    source.sd.setDacl(true, &other, false);
    Sid newOwner = Sid::forUser(7);
    // Owner 7 is also set on the source, but merging with DaclInformation must ignore it.
    source.sd.setOwner(&newOwner, false);

    QByteArray merged;
    ASSERT_TRUE(SecurityDescriptor::mergeParts(full, SecurityDescriptor::DaclInformation, source.sd, &merged));
    // The merged bytes carry no slack: their length matches the length the descriptor reports.
    EXPECT_EQ(quint32(merged.size()), SecurityDescriptor::selfRelativeLength(merged));
    OwnedSecurityDescriptor loaded;
    ASSERT_TRUE(loaded.load(merged));
    EXPECT_EQ(loaded.owner, Sid::forUser(1000));  // kept
    EXPECT_EQ(loaded.group, Sid::forGroup(100));
    EXPECT_EQ(loaded.sacl.bytes(), Built(0).sacl.bytes());
    EXPECT_EQ(loaded.dacl.bytes(), other.bytes());  // replaced

    QByteArray fresh;
    // With no original bytes, the result holds only a header and the new list: 20 + 52.
    ASSERT_TRUE(SecurityDescriptor::mergeParts(QByteArray(), SecurityDescriptor::DaclInformation, source.sd, &fresh));
    EXPECT_EQ(fresh.size(), 20 + 52);

    // A source without a list takes the list away.
    Built noList(Built::Owner);
    // merged is reused. Losing the 28-byte list gives 108 - 28 = 80 bytes.
    ASSERT_TRUE(SecurityDescriptor::mergeParts(full, SecurityDescriptor::DaclInformation, noList.sd, &merged));
    EXPECT_EQ(merged.size(), full.size() - 28);

    // Four bytes cannot hold even the 20-byte header, so the merge fails with
    // InvalidSecurityDescr.
    EXPECT_FALSE(SecurityDescriptor::mergeParts(QByteArray("junk"), SecurityDescriptor::DaclInformation, source.sd, &merged));
    EXPECT_EQ(LastError::get(), SysErr::InvalidSecurityDescr);
}

}  // namespace
