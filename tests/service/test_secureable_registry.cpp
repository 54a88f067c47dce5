// Key security kept with the key in the registry hive, through the settings
// accessor's security object.
#include "AccessCheck.h"
#include "ConfigValues.h"
#include "ESecObjError.h"
#include "Registry.h"
#include "SecureableTestSupport.h"
#include "SystemMessages.h"
#include "TNewReg.h"
#include "TSecureReg.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

const RegRoot kHklm = RegRoot::LocalMachine;

class KeySecurity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key path ends in the running test's name, so separate tests and each parameterised
        // case get keys of their own and never see each other's security.
        path = QString("SOFTWARE\\SecurityTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Deleting first removes whatever an earlier run left, so a test that expects a key
        // without its own descriptor really starts from none.
        registry.deleteKey(kHklm, path);
    }

    Registry registry;
    QString path;
};

TEST_F(KeySecurity, TheAccessorBindsItsOpenedKey)
{
    // Built from a config family, the accessor opens that family's key under the local machine
    // root and binds the opened key to its security object.
    TNewReg reg(ConfigFamily::AuthService);
    const TSecureReg& sec = reg.SecureReg();
    EXPECT_TRUE(sec.Key.open);
    EXPECT_EQ(sec.Key.root, kHklm);
    EXPECT_EQ(sec.Key.path, ConfigValues::familyPath(ConfigFamily::AuthService));
    EXPECT_TRUE(registry.keyExists(kHklm, sec.Key.path));
    // Building the object built the default descriptor.
    ASSERT_NE(sec.dacl(), nullptr);
    EXPECT_EQ(sec.dacl()->count(), 1u);
}

TEST_F(KeySecurity, AKeyWithoutItsOwnDescriptorGivesAdministratorsFullAccess)
{
    // The key is fresh from SetUp, so nothing is stored for it and reading falls back to the
    // default descriptor.
    TNewReg reg(path, kHklm);
    reg.SecureReg().ReadSecurity();
    ASSERT_NE(reg.SecureReg().descriptor(), nullptr);
    const QString expected = "A:S-1-5-32-544/f003f";
    EXPECT_EQ(entriesOf(reg.SecureReg().descriptor()->toSelfRelative(), true), expected);
    EXPECT_TRUE(registry.keySecurity(kHklm, path).isEmpty());  // reading wrote nothing
}

TEST_F(KeySecurity, GrantAndRevokeAreStoredWithTheKeyAndReadBack)
{
    {
        TNewReg reg(path, kHklm);
        // The last argument true adds an allowed entry; the later grant passes false and adds a
        // denying one.
        ASSERT_TRUE(reg.SecureReg().GrantAccess("", "nobody", AccessRights::KeyRead, true));
        EXPECT_EQ(reg.SecureReg().descriptor(), nullptr);  // released after the write
    }
    // The grant is kept alongside the default entry rather than replacing it, and it is what a new
    // accessor reads back below.
    const QString granted = "A:S-1-5-32-544/f003f A:S-1-22-1-65534/20019";
    EXPECT_EQ(entriesOf(registry.keySecurity(kHklm, path), true), granted);
    {
        TNewReg again(path, kHklm);
        again.SecureReg().ReadSecurity();
        EXPECT_EQ(entriesOf(again.SecureReg().descriptor()->toSelfRelative(), true), granted);
        // Granting the same name with false adds a denying entry, which the stored list places
        // ahead of both allowed entries.
        ASSERT_TRUE(again.SecureReg().GrantAccess("", "nobody", AccessRights::KeyAllAccess, false));
    }
    EXPECT_EQ(entriesOf(registry.keySecurity(kHklm, path), true), "D:S-1-22-1-65534/f003f " + granted);
    {
        TNewReg third(path, kHklm);
        // After revoking, the list equals the one from before the deny was added, so the allowed
        // entry for nobody is still there.
        ASSERT_TRUE(third.SecureReg().RevokeAccess("nobody", ""));
    }
    EXPECT_EQ(entriesOf(registry.keySecurity(kHklm, path), true), granted);
    // Values of the key are not touched by any of this.
    EXPECT_TRUE(registry.valueNames(kHklm, path).isEmpty());
}

TEST_F(KeySecurity, OnlyTheDiscretionaryListIsWritten)
{
    // An owner and a list that only allows everyone are stored first, so the test can see whether
    // a grant rewrites more than the discretionary list.
    registry.createKey(kHklm, path);
    Sid owner = Sid::forUser(0);
    Acl dacl;
    dacl.initialize(28, Acl::Revision);
    dacl.addAccessAllowedAce(Acl::Revision, AccessRights::KeyAllAccess, Sid::everyone());
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    sd.setOwner(&owner, false);
    sd.setDacl(true, &dacl, false);
    registry.setKeySecurity(kHklm, path, sd.toSelfRelative());

    TNewReg reg(path, kHklm);
    // false puts a denying entry for nobody in front of the stored allowed entry.
    ASSERT_TRUE(reg.SecureReg().GrantAccess("", "nobody", AccessRights::KeyAllAccess, false));
    Sid storedOwner;
    EXPECT_EQ(entriesOf(registry.keySecurity(kHklm, path), true, nullptr, &storedOwner),
              "D:S-1-22-1-65534/f003f A:S-1-1-0/f003f");
    // The owner written before the grant is unchanged, because only the discretionary list went
    // back to the key.
    EXPECT_EQ(storedOwner, owner);
}

// One way to damage the key or its hive after the key was opened, with the exact message the next
// grant must raise.
struct KeyFailure {
    const char* name;
    std::function<void(Registry&, const QString&)> damage;
    const char* message;
};

// The fixture reuses KeySecurity's SetUp, so each case works on a key named after its own test.
class KeySecurityFailures : public KeySecurity, public ::testing::WithParamInterface<KeyFailure> {};

TEST_P(KeySecurityFailures, ReadFailuresNameTheCallAndTheCause)
{
    // The key is opened before the damage, so the failure comes from reading security through an
    // already open key.
    TNewReg reg(path, kHklm);
    ASSERT_TRUE(reg.SecureReg().Key.open);
    GetParam().damage(registry, path);
    // The hive's bytes are captured after the damage, so the comparison below shows that the
    // failed grant wrote nothing to it.
    const QString hive = registry.hiveFile(kHklm);
    QFile f(hive);
    f.open(QIODevice::ReadOnly);
    const QByteArray before = f.readAll();
    f.close();
    EXPECT_EQ(messageOf([&] { reg.SecureReg().GrantAccess("", "root", AccessRights::KeyAllAccess, true); }),
              QString::fromLatin1(GetParam().message));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);  // nothing written
    f.close();
    // Leave a sound hive for the next test.
    if (QByteArray(GetParam().name) == "DamagedHive")
        QFile::remove(hive);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySecurityFailures,
    ::testing::Values(
        KeyFailure{"DamagedDescriptor",
                   [](Registry& r, const QString& p) { r.setKeySecurity(kHklm, p, QByteArray("\x01\x00\x04\x80junk", 8)); },
                   "RegGetKeySecurity Failed The security descriptor structure is invalid. (0x53a)"},
        KeyFailure{"KeyDeleted", [](Registry& r, const QString& p) { r.deleteKey(kHklm, p); },
                   "RegGetKeySecurity Failed The system cannot find the file specified. (0x2)"},
        KeyFailure{"DamagedHive",
                   [](Registry& r, const QString&) {
                       QFile f(r.hiveFile(kHklm));
                       // ASSERT may be used here because the lambda returns void; a failure only
                       // leaves the lambda, not the test.
                       ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                       f.write("{ this is not a hive");
                   },
                   "RegGetKeySecurity Failed The configuration registry database is corrupt. (0x3f1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeySecurityHandle, AKeyThatIsNotOpenIsAnInvalidHandle)
{
    // A default-built security object has no opened key, so every operation below fails with the
    // invalid handle message.
    TSecureReg sec;
    EXPECT_FALSE(sec.Key.open);
    EXPECT_EQ(messageOf([&] { sec.ReadSecurity(); }), "Invalid Key Handle The handle is invalid. (0x6)");
    // A failed read still leaves a descriptor behind; the failed apply is what releases it, as the
    // next check shows.
    ASSERT_NE(sec.descriptor(), nullptr);
    EXPECT_EQ(messageOf([&] { sec.ApplySecurity(); }), "Invalid Key Handle The handle is invalid. (0x6)");
    EXPECT_EQ(sec.descriptor(), nullptr);  // released in every case
    EXPECT_EQ(messageOf([&] { sec.GrantAccess("", "root", 1, true); }),
              "Invalid Key Handle The handle is invalid. (0x6)");
}

}  // namespace
