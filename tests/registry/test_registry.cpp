// The hive store: typed values, key names, damaged and missing hives, file
// permissions, and writers in several processes at once.
#include "ERegistryError.h"
#include "Registry.h"
#include "SecurityDescriptor.h"
#include "Sid.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const RegRoot HKLM = RegRoot::LocalMachine;

// Gives an empty array when the file cannot be opened, so a missing file and an empty file compare
// the same.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    // Creates missing parent folders so the helper can plant files in a hive folder that is not
    // there yet. ASSERT_TRUE works here only because the function returns void.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    // Keeps the permission bits together with the setuid, setgid and sticky bits; 0 means stat
    // failed.
    return st.st_mode & 07777;
}

// Leftover temporary files of an interrupted or failed write.
QStringList strayFiles(const QString& dir)
{
    return QDir(dir).entryList(QStringList() << QStringLiteral(".*.hive.*"), QDir::Files | QDir::Hidden);
}

// Runs f and returns the kind of the ERegistryError it throws. If nothing is thrown the test
// fails, and Io is returned only so the caller has a value to compare.
template <typename F>
ERegistryError::Kind errorKind(F&& f, QString* message = nullptr)
{
    try {
        f();
    } catch (const ERegistryError& e) {
        if (message) *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "no ERegistryError";
    return ERegistryError::Io;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test, and each parameter, gets its own hive folder. Parameterised names contain
        // '/', which is replaced so the name stays a single folder.
        dir = TestEnv::workDir() + "/hives/" + QString::fromStdString(info->test_suite_name()).replace('/', '_') +
              "-" + QString::fromStdString(info->name()).replace('/', '_');
        // Leftovers from an earlier run are removed, so each test starts without any hive.
        QDir(dir).removeRecursively();
    }
    QString dir;
};

// ---------------------------------------------------------------- values

struct ValueCase {
    const char* label;
    RegValue value;
};

class RegistryValues : public RegistryTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValues, RoundTripThroughTheHiveFileKeepsTypeAndData)
{
    const RegValue v = GetParam().value;
    {
        Registry reg(dir);
        reg.createKey(HKLM, "SYSTEM\\Test");
        reg.writeValue(HKLM, "SYSTEM\\Test", "V", v);
    }
    // A second Registry on the same folder reads the value from the hive file, not from what the
    // first one wrote.
    Registry again(dir);
    const std::optional<RegValue> back = again.readValue(HKLM, "SYSTEM\\Test", "V");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == v);
    EXPECT_EQ(again.valueType(HKLM, "SYSTEM\\Test", "V"), v.type);
}

INSTANTIATE_TEST_SUITE_P(
    Types, RegistryValues,
    ::testing::Values(ValueCase{"String", RegValue::string("Welcome From Quillmarsh")},
                      ValueCase{"EmptyString", RegValue::string("")},
                      ValueCase{"StringWithQuotesAndBackslash", RegValue::string("C:\\a \"b\" 'c' \xC3\xBC")},
                      ValueCase{"ExpandString", RegValue::expandString("%SystemRoot%\\x")},
                      ValueCase{"DWordZero", RegValue::fromDWord(0)},
                      ValueCase{"DWordMax", RegValue::fromDWord(0xFFFFFFFFu)},
                      ValueCase{"Binary", RegValue::fromBinary(QByteArray("\x00\x01\xFE\xFF", 4))},
                      ValueCase{"EmptyBinary", RegValue::fromBinary(QByteArray())}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- keys

TEST_F(RegistryTest, NamesMatchWhateverTheCaseAndKeepTheirFirstSpelling)
{
    Registry reg(dir);
    // The leading backslash is accepted, and the key names are spelled as given here.
    reg.createKey(HKLM, "\\Software\\Quillmarsh\\RADIUS Server");
    EXPECT_TRUE(reg.keyExists(HKLM, "SOFTWARE\\QUILLMARSH\\radius server"));
    reg.createKey(HKLM, "SOFTWARE\\quillmarsh\\Other");
    // The later all-lowercase path reaches the existing key, which keeps the spelling it was
    // created with.
    EXPECT_EQ(reg.subKeys(HKLM, "software"), QStringList{"Quillmarsh"});
    // Subkeys come back in name order: Other is listed first although it was created second.
    EXPECT_EQ(reg.subKeys(HKLM, "software\\QUILLMARSH"), (QStringList{"Other", "RADIUS Server"}));

    reg.writeValue(HKLM, "Software\\Quillmarsh", "UDPPort", RegValue::string("1645"));
    // Writing under another case replaces the data but keeps the name's first spelling, so one
    // value remains.
    reg.writeValue(HKLM, "Software\\Quillmarsh", "udpport", RegValue::string("1812"));
    EXPECT_EQ(reg.valueNames(HKLM, "Software\\Quillmarsh"), QStringList{"UDPPort"});
    EXPECT_EQ(reg.readValue(HKLM, "software\\quillmarsh", "UDPPORT")->text, "1812");
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubkeysValuesAndSecurity)
{
    Registry reg(dir);
    reg.createKey(HKLM, "A\\B\\C");
    reg.writeValue(HKLM, "A\\B\\C", "x", RegValue::string("1"));
    reg.setKeySecurity(HKLM, "A\\B", QByteArray("sd"));
    // The path matches whatever its case, and the key goes with its subkeys, values and security.
    EXPECT_TRUE(reg.deleteKey(HKLM, "a\\b"));
    EXPECT_FALSE(reg.keyExists(HKLM, "A\\B\\C"));
    EXPECT_FALSE(reg.deleteKey(HKLM, "A\\B"));
    EXPECT_EQ(reg.subKeys(HKLM, "A"), QStringList());
    reg.createKey(HKLM, "A\\B");
    // A key made again under the same name starts with no security; the old security went with the
    // deleted key.
    EXPECT_TRUE(reg.keySecurity(HKLM, "A\\B").isEmpty());

    reg.writeValue(HKLM, "A", "v", RegValue::fromDWord(1));
    // Value names also match whatever their case; the second delete returns false because the
    // value is already gone.
    EXPECT_TRUE(reg.deleteValue(HKLM, "A", "V"));
    EXPECT_FALSE(reg.deleteValue(HKLM, "A", "v"));
    EXPECT_FALSE(reg.readValue(HKLM, "A", "v").has_value());
}

TEST_F(RegistryTest, MissingKeysAreReportedNotCreated)
{
    Registry reg(dir);
    reg.createKey(HKLM, "A");
    // Writing into a missing key throws NotFound and does not create the key.
    EXPECT_EQ(errorKind([&] { reg.writeValue(HKLM, "A\\Missing", "v", RegValue::string("1")); }),
              ERegistryError::NotFound);
    EXPECT_EQ(errorKind([&] { reg.subKeys(HKLM, "A\\Missing"); }), ERegistryError::NotFound);
    EXPECT_EQ(errorKind([&] { reg.valueNames(HKLM, "Missing"); }), ERegistryError::NotFound);
    EXPECT_EQ(errorKind([&] { reg.setKeySecurity(HKLM, "Missing", "x"); }), ERegistryError::NotFound);
    // Queries are different: keyExists and readValue report a missing key as false or empty and do
    // not throw.
    EXPECT_FALSE(reg.keyExists(HKLM, "A\\Missing"));
    EXPECT_FALSE(reg.readValue(HKLM, "A\\Missing", "v").has_value());
}

TEST_F(RegistryTest, KeySecurityIsKeptWithTheKeyAcrossWrites)
{
    const QByteArray sd("\x01\x00\x04\x80\x00\xFF", 6);
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM\\Svc");
    EXPECT_TRUE(reg.keySecurity(HKLM, "SYSTEM\\Svc").isEmpty());
    reg.setKeySecurity(HKLM, "SYSTEM\\Svc", sd);
    reg.writeValue(HKLM, "SYSTEM\\Svc", "v", RegValue::string("x"));
    reg.createKey(HKLM, "SYSTEM\\Svc\\Sub");
    // A fresh Registry reads the security from the file after the value write and the subkey
    // creation, so neither write dropped it.
    EXPECT_EQ(Registry(dir).keySecurity(HKLM, "system\\svc"), sd);
    // A subkey does not inherit its parent's security.
    EXPECT_TRUE(reg.keySecurity(HKLM, "SYSTEM\\Svc\\Sub").isEmpty());
}

TEST_F(RegistryTest, BadPathsAreRefused)
{
    Registry reg(dir);
    // Refused paths: an empty part between two separators, a doubled leading separator, and a
    // single part of 256 characters. keyExists refuses them too.
    for (const QString& path : {QString("A\\\\B"), QString("\\\\A"), QString("A\\") + QString(256, 'x')}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(errorKind([&] { reg.createKey(HKLM, path); }), ERegistryError::InvalidPath);
        EXPECT_EQ(errorKind([&] { reg.keyExists(HKLM, path); }), ERegistryError::InvalidPath);
    }
    // A path that names only the root cannot be deleted.
    EXPECT_EQ(errorKind([&] { reg.deleteKey(HKLM, "\\"); }), ERegistryError::InvalidPath);
    EXPECT_EQ(Registry::joinPath("A\\B", "C"), "A\\B\\C");
    // A second part that starts with a backslash replaces the first part.
    EXPECT_EQ(Registry::joinPath("A\\B", "\\C"), "\\C");
    EXPECT_EQ(Registry::joinPath("", "C"), "C");
}

TEST_F(RegistryTest, AKeyDeeperThanTheLimitIsRefusedAndTheHiveStaysReadable)
{
    Registry reg(dir);
    QStringList parts;
    for (int i = 0; i < 510; ++i) parts << "K";
    reg.createKey(HKLM, parts.join('\\'));
    EXPECT_TRUE(Registry(dir).keyExists(HKLM, parts.join('\\')));
    parts << "K";
    QString message;
    EXPECT_EQ(errorKind([&] { reg.createKey(HKLM, parts.join('\\')); }, &message), ERegistryError::InvalidPath);
    EXPECT_TRUE(message.contains("more than 510 levels")) << message.toStdString();
    // After the refused deeper key, the hive still accepts writes and reads.
    reg.createKey(HKLM, "SYSTEM\\After");
    EXPECT_TRUE(Registry(dir).keyExists(HKLM, "SYSTEM\\After"));
}

TEST_F(RegistryTest, AnOversizedHiveIsRefusedWithoutBeingRead)
{
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM");
    const QString file = reg.hiveFile(HKLM);
    QByteArray huge = readAll(file);
    // Appends 17 MiB of spaces after the hive's real content.
    huge.append(QByteArray(17 << 20, ' '));
    writeFile(file, huge);
    QString message;
    EXPECT_EQ(errorKind([&] { reg.keyExists(HKLM, "SYSTEM"); }, &message), ERegistryError::Io);
    EXPECT_TRUE(message.contains(QString("is %1 bytes, more than a hive may hold").arg(huge.size())))
        << message.toStdString();
    EXPECT_EQ(errorKind([&] { reg.createKey(HKLM, "SYSTEM\\More"); }), ERegistryError::Io);
    // The unchanged size shows that the failed createKey neither rewrote nor truncated the
    // oversized file.
    EXPECT_EQ(QFileInfo(file).size(), huge.size());
}

TEST_F(RegistryTest, TemporariesOfADeadWriterGoAtTheNextWrite)
{
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM");
    writeFile(dir + "/.HKLM.hive.Ab12Cd", "half a hive");
    writeFile(dir + "/.HKCU.hive.Ab12Cd", "another hive's");
    reg.createKey(HKLM, "SYSTEM\\Next");
    // A write to HKLM removes only HKLM's leftover temporaries; the HKCU one stays until its own
    // hive is written.
    EXPECT_EQ(strayFiles(dir), QStringList{".HKCU.hive.Ab12Cd"});
}

TEST_F(RegistryTest, KeySecurityOwnedByAnotherAccountIsRefused)
{
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM\\Svc");
    const auto ownedBy = [](const Sid& owner) {
        Sid o = owner;
        SecurityDescriptor sd;
        sd.initialize(SecurityDescriptor::Revision);
        // A descriptor that holds just an owner, so only the owner decides whether it is accepted.
        sd.setOwner(&o, false);
        return sd.toSelfRelative();
    };
    const QByteArray mine = ownedBy(Sid::forUser(::geteuid()));
    // An owner of Administrators is accepted, and so is the caller's own account on the next line.
    reg.setKeySecurity(HKLM, "SYSTEM\\Svc", ownedBy(Sid::administrators()));
    reg.setKeySecurity(HKLM, "SYSTEM\\Svc", mine);
    QString message;
    // Adding 4242 to the caller's id gives another account, which is refused.
    EXPECT_EQ(errorKind([&] { reg.setKeySecurity(HKLM, "SYSTEM\\Svc", ownedBy(Sid::forUser(::geteuid() + 4242))); },
                        &message),
              ERegistryError::AccessDenied);
    EXPECT_TRUE(message.contains("may only be Administrators or the caller")) << message.toStdString();
    // The refused call leaves the descriptor that was set before it.
    EXPECT_EQ(reg.keySecurity(HKLM, "SYSTEM\\Svc"), mine);
}

TEST_F(RegistryTest, RootsAreSeparateHives)
{
    Registry reg(dir);
    reg.createKey(RegRoot::CurrentUser, "SOFTWARE\\X");
    reg.createKey(RegRoot::ClassesRoot, ".txt");
    EXPECT_FALSE(reg.keyExists(HKLM, "SOFTWARE\\X"));
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, ".txt"));
    EXPECT_EQ(QFileInfo(reg.hiveFile(RegRoot::CurrentUser)).fileName(), "HKCU.hive");
    EXPECT_EQ(QFileInfo(reg.hiveFile(RegRoot::ClassesRoot)).fileName(), "HKCR.hive");
    // A root that nothing was written to gets no hive file.
    EXPECT_FALSE(QFile::exists(reg.hiveFile(HKLM)));
}

// ---------------------------------------------------------------- files

TEST_F(RegistryTest, MissingHiveIsAnEmptyRootAndReadingCreatesNothing)
{
    Registry reg(dir + "/not/yet");
    EXPECT_FALSE(reg.keyExists(HKLM, "SYSTEM"));
    EXPECT_FALSE(reg.readValue(HKLM, "SYSTEM", "v").has_value());
    EXPECT_EQ(reg.subKeys(HKLM, ""), QStringList());
    EXPECT_EQ(reg.access(HKLM), RegAccess::Full);
    // Reading a missing hive creates neither the hive nor its folder.
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(RegistryTest, HivesAreOwnerOnlyInAnOwnerOnlyFolder)
{
    Registry reg(dir + "/registry");
    reg.createKey(HKLM, "SYSTEM");
    // The parent folder made along the way is owner-only too, not just the registry folder.
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + "/registry"), 0700u);
    EXPECT_EQ(modeOf(reg.hiveFile(HKLM)), 0600u);
    // The lock file next to the hive is owner-only as well.
    EXPECT_EQ(modeOf(dir + "/registry/HKLM.lock"), 0600u);

    // A hive someone opened up is private again after the next write.
    QFile::setPermissions(reg.hiveFile(HKLM), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    reg.writeValue(HKLM, "SYSTEM", "Password", RegValue::string("secret"));
    EXPECT_EQ(modeOf(reg.hiveFile(HKLM)), 0600u);
    // The rewrite leaves no temporary behind.
    EXPECT_TRUE(strayFiles(dir + "/registry").isEmpty());
}

// The services' group reads the machine hive; the console's own settings
// (window positions, filters, token defaults) stay its owner's.
TEST_F(RegistryTest, OnlyTheMachineHiveIsSharedWithTheFoldersGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder another group";
    // Any group other than root's own will do here; the test only checks whether a hive carries
    // the folder's group.
    const gid_t shared = 65534;
    const QString folder = dir + "/registry";
    QDir().mkpath(folder);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, shared), 0);
    // A folder the group may read, so the machine hive may be shared with it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    // A user hive an older version shared keeps no share after its next write.
    Registry reg(folder);
    reg.createKey(RegRoot::CurrentUser, "SOFTWARE");
    // A user hive given the shared group and mode 0640 beforehand; the loop checks that its next
    // write takes both away.
    ASSERT_EQ(::chown(QFile::encodeName(reg.hiveFile(RegRoot::CurrentUser)).constData(), 0, shared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(reg.hiveFile(RegRoot::CurrentUser)).constData(), 0640), 0);

    struct Case {
        RegRoot root;
        mode_t mode;
        bool groupShared;
    };
    // Only HKLM takes mode 0640 and the folder's group; every other root stays 0600 and keeps no
    // shared group.
    for (const Case& c : {Case{HKLM, 0640, true}, Case{RegRoot::CurrentUser, 0600, false},
                          Case{RegRoot::ClassesRoot, 0600, false}}) {
        SCOPED_TRACE(regRootName(c.root).toStdString());
        reg.createKey(c.root, "SOFTWARE\\Quillmarsh");
        const QString file = reg.hiveFile(c.root);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid == shared, c.groupShared);
    }
}

TEST_F(RegistryTest, AFolderThatCannotBeMadeGivesAnErrorNamingIt)
{
    writeFile(dir + "/plainfile", "x");
    // The folder cannot be made because the path goes through a regular file.
    Registry reg(dir + "/plainfile/registry");
    QString message;
    errorKind([&] { reg.createKey(HKLM, "SYSTEM"); }, &message);
    EXPECT_TRUE(message.contains(dir + "/plainfile/registry")) << message.toStdString();
    // canWrite reports the failure without throwing, and keyExists answers false instead of
    // failing.
    EXPECT_FALSE(reg.canWrite(HKLM));
    EXPECT_FALSE(reg.keyExists(HKLM, "SYSTEM"));
}

struct DamagedCase {
    const char* label;
    const char* content;
};

class DamagedHive : public RegistryTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedHive, IsReportedWithItsFileNameAndNeverOverwritten)
{
    Registry reg(dir);
    const QString file = reg.hiveFile(HKLM);
    const QByteArray content(GetParam().content);
    writeFile(file, content);

    QString message;
    EXPECT_EQ(errorKind([&] { reg.keyExists(HKLM, "SYSTEM"); }, &message), ERegistryError::Damaged);
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_EQ(errorKind([&] { reg.readValue(HKLM, "SYSTEM", "v"); }), ERegistryError::Damaged);
    EXPECT_EQ(errorKind([&] { reg.createKey(HKLM, "SYSTEM\\New"); }), ERegistryError::Damaged);
    EXPECT_EQ(errorKind([&] { reg.deleteKey(HKLM, "SYSTEM"); }), ERegistryError::Damaged);
    // Neither the failed reads nor the refused writes changed the damaged file, and none left a
    // temporary.
    EXPECT_EQ(readAll(file), content);
    EXPECT_TRUE(strayFiles(dir).isEmpty());
}

// The valid start of an HKLM hive. Each case built on it breaks one rule in the key or value data
// that follows.
#define HIVE_HEAD R"({"format":"quillmarsh-registry-hive","version":1,"root":"HKEY_LOCAL_MACHINE",)"
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedHive,
    ::testing::Values(
        DamagedCase{"Truncated", HIVE_HEAD R"("key":{"subkeys":[{"name":"SYS)"},
        DamagedCase{"Empty", ""},
        DamagedCase{"NotAnObject", "[1,2]"},
        DamagedCase{"OtherFormat", R"({"format":"something-else","version":1})"},
        DamagedCase{"NewerVersion",
                    R"({"format":"quillmarsh-registry-hive","version":2,"root":"HKEY_LOCAL_MACHINE","key":{}})"},
        DamagedCase{"OtherRoot",
                    R"({"format":"quillmarsh-registry-hive","version":1,"root":"HKEY_CURRENT_USER","key":{}})"},
        DamagedCase{"UnknownType", HIVE_HEAD R"("key":{"values":[{"name":"v","type":"REG_MULTI_SZ","data":"x"}]}})"},
        DamagedCase{"NegativeDWord", HIVE_HEAD R"("key":{"values":[{"name":"v","type":"REG_DWORD","data":-1}]}})"},
        DamagedCase{"BadBinary", HIVE_HEAD R"("key":{"values":[{"name":"v","type":"REG_BINARY","data":"zz"}]}})"},
        DamagedCase{"TextNotString", HIVE_HEAD R"("key":{"values":[{"name":"v","type":"REG_SZ","data":5}]}})"},
        DamagedCase{"SameValueTwice",
                    HIVE_HEAD R"("key":{"values":[{"name":"v","type":"REG_SZ","data":"a"},)"
                              R"({"name":"V","type":"REG_SZ","data":"b"}]}})"},
        DamagedCase{"SameKeyTwice", HIVE_HEAD R"("key":{"subkeys":[{"name":"A"},{"name":"a"}]}})"},
        DamagedCase{"KeyWithoutName", HIVE_HEAD R"("key":{"subkeys":[{"values":[]}]}})"},
        DamagedCase{"KeyNameWithBackslash", HIVE_HEAD R"("key":{"subkeys":[{"name":"A\\B"}]}})"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- processes

QProcess* startWriter(const QString& dir, int count, const QString& prefix)
{
    auto* p = new QProcess;
    // The child's error output goes to the test's own stderr, so a writer's failure message stays
    // visible.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child program must be in the test binaries' folder. The caller owns the returned
    // process.
    p->start(TestEnv::binDir() + "/test_registry_child",
             {"write", dir, QString::number(count), "SYSTEM\\Shared", prefix});
    return p;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothingAndReadersNeverSeeAHalfHive)
{
    const int count = 150;
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM\\Shared");
    std::unique_ptr<QProcess> console(startWriter(dir, count, "console"));
    std::unique_ptr<QProcess> service(startWriter(dir, count, "service"));
    // Both children run at the same time as this process's reads below.
    ASSERT_TRUE(console->waitForStarted() && service->waitForStarted());

    int reads = 0;
    while (console->state() != QProcess::NotRunning || service->state() != QProcess::NotRunning) {
        // A reader that met a half-written hive would throw, so every read must succeed while the
        // children write.
        ASSERT_NO_THROW(reg.valueNames(HKLM, "SYSTEM\\Shared"));
        ++reads;
        // Short waits give the children time to run without blocking the loop of reads.
        console->waitForFinished(1);
        service->waitForFinished(1);
    }
    EXPECT_EQ(console->exitCode(), 0);
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_GT(reads, 0);

    const QStringList names = reg.valueNames(HKLM, "SYSTEM\\Shared");
    // 150 values from each writer, with no write lost to the other.
    EXPECT_EQ(names.size(), 2 * count);
    for (const QString prefix : {"console", "service"})
        for (int i = 0; i < count; ++i) {
            const auto v = reg.readValue(HKLM, "SYSTEM\\Shared", prefix + QString::number(i));
            ASSERT_TRUE(v.has_value()) << prefix.toStdString() << i;
            EXPECT_EQ(v->text, QString::number(i));
        }
    EXPECT_TRUE(strayFiles(dir).isEmpty());
}

TEST_F(RegistryTest, AWriterKilledMidWayLeavesACompleteHiveAndNoLock)
{
    Registry reg(dir);
    reg.createKey(HKLM, "SYSTEM\\Shared");
    std::unique_ptr<QProcess> writer(startWriter(dir, 100000, "v"));
    ASSERT_TRUE(writer->waitForStarted());
    // Waits until the child has written at least 30 values, then kills it in the middle of its
    // loop.
    while (writer->state() == QProcess::Running && reg.valueNames(HKLM, "SYSTEM\\Shared").size() < 30)
        writer->waitForFinished(5);
    ::kill(static_cast<pid_t>(writer->processId()), SIGKILL);
    writer->waitForFinished();

    // Whatever was written is there in full, in order, with nothing half-done.
    const QStringList names = reg.valueNames(HKLM, "SYSTEM\\Shared");
    ASSERT_GE(names.size(), 30);
    // The names run v0, v1 and so on without a gap, so every write that is visible is complete and
    // in order.
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], "v" + QString::number(i));
    // The dead writer's lock went with it.
    reg.writeValue(HKLM, "SYSTEM\\Shared", "after", RegValue::string("1"));
    EXPECT_TRUE(reg.readValue(HKLM, "SYSTEM\\Shared", "after").has_value());
}

}  // namespace
