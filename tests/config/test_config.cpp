// The settings accessors on the real hives: value encoding, defaults of the
// value table, section creation, damaged hives, the "no rights" case, and the
// content type look-up.
#include "ConfigValues.h"
#include "ContentType.h"
#include "ERegistryError.h"
#include "Registry.h"
#include "ServiceContract.h"
#include "TNewReg.h"
#include "TRegIniFile.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Shorthand for the machine root, which holds the authentication service key that the helpers
// below write and read.
const RegRoot HKLM = RegRoot::LocalMachine;
// The authentication service key path as the value table gives it; store and stored append a
// section to it with a backslash, so "MISC" becomes kAuth + "\\MISC".
const QString kAuth = ConfigValues::familyPath(ConfigFamily::AuthService);

// Fixture for tests that touch the real hive files; each test starts with no hive directory, so
// values, sections and permission changes from an earlier test never carry over.
class ConfigTest : public ::testing::Test {
protected:
    // Removing the whole default directory, hive files included, makes every accessor opened
    // afterwards see a fresh machine.
    void SetUp() override { QDir(Registry::defaultDir()).removeRecursively(); }

    // Puts a value into a section of the authentication service key, bypassing the accessor.
    static void store(const QString& section, const QString& ident, const RegValue& v)
    {
        // Uses Registry directly instead of TNewReg, so a test can store any type (plain,
        // expandable, DWord, binary) without going through the accessor's text encoding.
        Registry reg;
        // The section key is made before the value is written, so a value can be placed in a
        // section the accessor has never created.
        reg.createKey(HKLM, kAuth + "\\" + section);
        reg.writeValue(HKLM, kAuth + "\\" + section, ident, v);
    }
    static std::optional<RegValue> stored(const QString& section, const QString& ident)
    {
        // Returns the raw stored value, or an empty optional when it is absent, so tests check the
        // text and type the accessor actually wrote rather than what it reads back.
        return Registry().readValue(HKLM, kAuth + "\\" + section, ident);
    }

    // The machine hive as an account without the right to write it sees it,
    // readable or not: the leading arguments of the child that reads as that account.
    static QStringList withoutRights(bool hiveReadable)
    {
        // Also called from BrokenHive with a damaged hive, so only the file path is taken here and
        // the hive's content is never read.
        const QString dir = Registry::defaultDir();
        const QString hive = Registry().hiveFile(HKLM);
        // A non-root owner is bound by the permission bits, so taking away the bits is enough and
        // the child runs as this same user with no extra arguments.
        if (geteuid() != 0) {
            // Either read-only or no access for the owner; the write bit is gone in both cases.
            QFile::setPermissions(hive, hiveReadable ? QFile::ReadOwner : QFileDevice::Permissions());
            // The directory loses its write bit too, so the hive can neither be replaced nor have
            // a file made beside it.
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
            return {};
        }
        // Root ignores permission bits, so the child has to switch to the unprivileged account,
        // and the "other" bits set here decide what it may do; for an unreadable hive nothing is
        // changed and the existing bits apply.
        if (hiveReadable) {
            // Others may list and enter the directory and read the hive, but write to neither.
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::ExeOther);
            QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        }
        // Makes the child give up its root identity before it opens the accessor.
        return {"--as-nobody"};
    }
    // Puts back owner-only permissions with write, so the parent can use the hive again; called
    // between child runs and before checking what was stored.
    static void restoreRights()
    {
        QFile::setPermissions(Registry::defaultDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(Registry().hiveFile(HKLM), QFile::ReadOwner | QFile::WriteOwner);
    }
    // What test_config_child printed, its lines joined with "|".
    static std::string runChild(const QStringList& asOther, const QStringList& args)
    {
        QProcess p;
        // The privilege flag, if any, comes before the command, which is the order in which the
        // child parses its arguments.
        p.start(TestEnv::binDir() + "/test_config_child", asOther + args);
        // Waits for the child with QProcess's default timeout, so a hang fails this expectation
        // instead of blocking the test forever.
        EXPECT_TRUE(p.waitForFinished());
        // A nonzero exit means the child got the wrong number of arguments (2) or could not drop
        // privileges (3); stderr carries the perror text for that case.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Output "Hello\ncurrent\n" becomes "Hello|current"; trimming first stops the last newline
        // from turning into a trailing bar.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().replace('\n', '|').toStdString();
    }
};

// Runs f and returns the ERegistryError message, recording its kind when kind is given; other
// exceptions propagate, and a call that throws nothing gives "no error", which fails any expected
// message.
QString errorText(const std::function<void()>& f, ERegistryError::Kind* kind = nullptr)
{
    try {
        f();
    } catch (const ERegistryError& e) {
        if (kind) *kind = e.kind();
        return e.message();
    }
    return "no error";
}

// ---------------------------------------------------------------- encoding

struct ReadCase {
    const char* label;
    // Always stored as a plain string value, so only the accessor's parsing is under test.
    const char* storedText;
    ConfigKind kind;
    // Converted per kind before the read: toInt for Integer, and "1" means true for Boolean.
    const char* def;
    // The result as text; booleans are compared as "1" or "0".
    const char* expected;
};

class ValueEncoding : public ConfigTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ValueEncoding, StoredTextReadsAsGiven)
{
    const ReadCase& c = GetParam();
    // Each case uses the same section and ident; the fixture clears the hive between cases.
    store("MISC", "V", RegValue::string(c.storedText));
    TNewReg reg(ConfigFamily::AuthService);
    QString got;
    // Every kind turns its result into text, so all cases compare against one column.
    switch (c.kind) {
    case ConfigKind::String: got = reg.ReadString("MISC", "V", c.def); break;
    case ConfigKind::Integer: got = QString::number(reg.ReadInteger("MISC", "V", QString(c.def).toInt())); break;
    case ConfigKind::Boolean: got = reg.ReadBool("MISC", "V", QString(c.def) == "1") ? "1" : "0"; break;
    }
    EXPECT_EQ(got, c.expected);
}

// Hex needs digits after the prefix and must fit in 32 bits, with 0xFFFFFFFF reading as -1.
// Decimals allow leading zeros and a sign but no space or trailing text. Anything unparsable,
// empty included, gives the default. A boolean is a nonzero integer, so "2" and "0x10" are true
// and "yes" falls back. An empty string is kept rather than replaced by the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueEncoding,
    ::testing::Values(ReadCase{"Hex", "0x1F", ConfigKind::Integer, "99", "31"},
                      ReadCase{"HexUpperPrefix", "0X1f", ConfigKind::Integer, "99", "31"},
                      ReadCase{"HexPrefixAlone", "0x", ConfigKind::Integer, "99", "99"},
                      ReadCase{"HexBadDigit", "0x1G", ConfigKind::Integer, "99", "99"},
                      ReadCase{"HexAllBits", "0xFFFFFFFF", ConfigKind::Integer, "99", "-1"},
                      ReadCase{"HexTooLong", "0x100000000", ConfigKind::Integer, "99", "99"},
                      ReadCase{"Decimal", "1645", ConfigKind::Integer, "99", "1645"},
                      ReadCase{"LeadingZeros", "007", ConfigKind::Integer, "99", "7"},
                      ReadCase{"Negative", "-12", ConfigKind::Integer, "99", "-12"},
                      ReadCase{"NotANumber", "abc", ConfigKind::Integer, "99", "99"},
                      ReadCase{"TrailingJunk", "12abc", ConfigKind::Integer, "99", "99"},
                      ReadCase{"Blank", " 12", ConfigKind::Integer, "99", "99"},
                      ReadCase{"TooBig", "99999999999", ConfigKind::Integer, "99", "99"},
                      ReadCase{"EmptyInteger", "", ConfigKind::Integer, "99", "99"},
                      ReadCase{"BoolTwoIsTrue", "2", ConfigKind::Boolean, "0", "1"},
                      ReadCase{"BoolZeroIsFalse", "0", ConfigKind::Boolean, "1", "0"},
                      ReadCase{"BoolHex", "0x10", ConfigKind::Boolean, "0", "1"},
                      ReadCase{"EmptyBoolTrue", "", ConfigKind::Boolean, "1", "1"},
                      ReadCase{"EmptyBoolFalse", "", ConfigKind::Boolean, "0", "0"},
                      ReadCase{"BoolText", "yes", ConfigKind::Boolean, "0", "0"},
                      ReadCase{"EmptyStringStaysEmpty", "", ConfigKind::String, "default", ""},
                      ReadCase{"String", "COM3", ConfigKind::String, "COM1", "COM3"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ConfigTest, ExpandableStringsReadAsText)
{
    // An expandable value is read back verbatim; %HOME% is not substituted.
    store("MISC", "BlockedIPFile", RegValue::expandString("%HOME%/blocked.txt"));
    EXPECT_EQ(TNewReg(ConfigFamily::AuthService).ReadString("MISC", "BlockedIPFile", "x"), "%HOME%/blocked.txt");
}

// Every write stores text: integers as signed decimal, booleans as "1" or "0", and the empty
// string as an empty string value.
TEST_F(ConfigTest, WritesStoreTextThatReadsBack)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteInteger("UDP", "UDPPort", -5);
    reg.WriteInteger("UDP", "Zero", 0);
    reg.WriteBool("MISC", "Log Errors", true);
    reg.WriteBool("MISC", "Log Accepts", false);
    reg.WriteString("MISC", "Welcome Message", "");
    const struct {
        const char* section;
        const char* ident;
        const char* text;
    } expected[] = {{"UDP", "UDPPort", "-5"},
                    {"UDP", "Zero", "0"},
                    {"MISC", "Log Errors", "1"},
                    {"MISC", "Log Accepts", "0"},
                    {"MISC", "Welcome Message", ""}};
    // SCOPED_TRACE tags any failure with the ident being checked.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.ident);
        const std::optional<RegValue> v = stored(e.section, e.ident);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->type, RegType::String);
        EXPECT_EQ(v->text, e.text);
    }
    // What was written reads back through the same encoding; the empty welcome message stays empty
    // instead of turning into the default.
    EXPECT_EQ(reg.ReadInteger("UDP", "UDPPort", 1), -5);
    EXPECT_TRUE(reg.ReadBool("MISC", "Log Errors", false));
    EXPECT_EQ(reg.ReadString("MISC", "Welcome Message", "Welcome From Quillmarsh"), "");
}

// A stored DWord or binary under a read ident is not converted and does not fall back to the
// default; each kind of read throws InvalidType with the ident in its message.
TEST_F(ConfigTest, AValueOfAnotherTypeIsAnErrorNamingIt)
{
    TNewReg reg(ConfigFamily::AuthService);
    for (const RegValue& v : {RegValue::fromDWord(1812), RegValue::fromBinary("\x07")}) {
        // Overwrites the same value on each pass, so the second pass replaces the DWord with the
        // binary.
        store("UDP", "UDPPort", v);
        const std::function<void()> reads[] = {[&] { reg.ReadString("UDP", "UDPPort", "1645"); },
                                               [&] { reg.ReadInteger("UDP", "UDPPort", 1645); },
                                               [&] { reg.ReadBool("UDP", "UDPPort", true); }};
        for (const auto& read : reads) {
            ERegistryError::Kind kind{};
            EXPECT_EQ(errorText(read, &kind), "Invalid data type for 'UDPPort'");
            EXPECT_EQ(kind, ERegistryError::InvalidType);
        }
    }
}

// ---------------------------------------------------------------- keys and sections

TEST_F(ConfigTest, AFreshMachineReadsEveryDefaultAndCreatesNoSection)
{
    // Walks every table entry that has both a default and a section; entries lacking either are
    // skipped.
    for (const ConfigValue& v : ConfigValues::kAll) {
        if (!v.hasDefault() || !v.section) continue;
        SCOPED_TRACE(QString("%1\\%2").arg(v.sectionName(), v.identName()).toStdString());
        TNewReg reg(v.family);
        // On an empty directory opening already gives a current key, so these reads go through
        // that key.
        ASSERT_TRUE(reg.HasCurrentKey());
        switch (v.kind) {
        case ConfigKind::String: EXPECT_EQ(reg.ReadString(v), v.defaultString()); break;
        case ConfigKind::Integer: EXPECT_EQ(reg.ReadInteger(v), v.defaultString().toInt()); break;
        case ConfigKind::Boolean: EXPECT_EQ(reg.ReadBool(v), v.defaultString() == "1"); break;
        }
        // Reading never creates a section key; only writes make sections.
        EXPECT_FALSE(Registry().keyExists(reg.RootKey(), reg.CurrentPath() + "\\" + v.sectionName()));
    }
    // A few that other windows lean on, spelled out.
    TNewReg auth(ConfigFamily::AuthService);
    // Spot checks against literal numbers and text, so a changed table default shows up here even
    // though the loop above would still pass.
    EXPECT_EQ(auth.ReadInteger(ConfigValues::AuthUDPPort), 1645);
    EXPECT_EQ(TNewReg(ConfigFamily::AcctService).ReadInteger(ConfigValues::AcctUDPPort), 1646);
    EXPECT_EQ(auth.ReadString(ConfigValues::NameTable), "LOGONAME");
    EXPECT_TRUE(auth.ReadBool(ConfigValues::MultiSessionDetect));
    EXPECT_FALSE(auth.ReadBool(ConfigValues::LogAccepts));
}

TEST_F(ConfigTest, TheFirstWriteCreatesTheSectionUnderTheServiceKey)
{
    Registry reg;
    {
        // The constructor taking a path and root creates the service key itself, as the next line
        // shows, but no section under it.
        TNewReg acc(kAuth, HKLM);
        EXPECT_TRUE(reg.keyExists(HKLM, kAuth));
        EXPECT_FALSE(reg.keyExists(HKLM, kAuth + "\\UDP"));
        acc.WriteInteger("UDP", "UDPPort", 1812);
    }
    // After one write the only subkey is UDP; no other section was made along the way.
    EXPECT_EQ(reg.subKeys(HKLM, kAuth), QStringList{"UDP"});
    EXPECT_EQ(TNewReg(kAuth, HKLM).ReadInteger("UDP", "UDPPort", 1645), 1812);
    // The accounting key is another key.
    EXPECT_EQ(TNewReg(ConfigFamily::AcctService).ReadInteger("UDP", "UDPPort", 1646), 1646);
}

// PacketLength and MaxPacketLength are separate idents in the same section, so writing one leaves
// the other alone: 2048 into PacketLength still reads MaxPacketLength as its default 1024.
TEST_F(ConfigTest, ThePacketLengthIsWrittenBesideTheLimitTheWindowShows)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteInteger(ConfigValues::PacketLength.section, ConfigValues::PacketLength.ident, 2048);
    EXPECT_EQ(reg.ReadInteger(ConfigValues::MaxPacketLength), 1024);
    reg.WriteInteger(ConfigValues::MaxPacketLength.section, ConfigValues::MaxPacketLength.ident, 1500);
    reg.WriteInteger(ConfigValues::PacketLength.section, ConfigValues::PacketLength.ident, 4096);
    EXPECT_EQ(reg.ReadInteger(ConfigValues::MaxPacketLength), 1500);
    // The stored text shows PacketLength lives in the UDP section.
    EXPECT_EQ(stored("UDP", "PacketLength")->text, "4096");
}

// Every read goes to the hive: another accessor's write shows at once, deleting the section brings
// the default 1 back, and a later write makes the section again.
TEST_F(ConfigTest, NothingIsCachedBetweenCalls)
{
    TNewReg first(ConfigFamily::AuthService);
    EXPECT_EQ(first.ReadInteger(ConfigValues::AuthThreads), 1);
    TNewReg(ConfigFamily::AuthService).WriteInteger("MISC", "Number of Threads", 4);
    EXPECT_EQ(first.ReadInteger(ConfigValues::AuthThreads), 4);
    Registry().deleteKey(HKLM, kAuth + "\\MISC");
    EXPECT_EQ(first.ReadInteger(ConfigValues::AuthThreads), 1);
    first.WriteInteger("MISC", "Number of Threads", 2);  // the section is made again
    EXPECT_EQ(stored("MISC", "Number of Threads")->text, "2");
}

TEST_F(ConfigTest, ConsoleKeysLiveUnderTheCurrentUser)
{
    {
        // The console key opens under the current user, not the machine root.
        TRegIniFile ini(ConfigValues::kConsoleKey);
        EXPECT_EQ(ini.RootKey(), RegRoot::CurrentUser);
        ini.WriteInteger("MainFrom", "Top", 120);
        ini.WriteString(ConfigValues::FilterItems.section, ConfigValues::FilterItems.ident, "0 3 ");
    }
    Registry reg;
    EXPECT_EQ(reg.readValue(RegRoot::CurrentUser, "SOFTWARE\\Quillmarsh\\RADIUS Server\\MainFrom", "Top")->text,
              "120");
    // Console writes leave the machine hive file uncreated.
    EXPECT_FALSE(QFile::exists(reg.hiveFile(HKLM)));
    TRegIniFile again(ConfigValues::kConsoleKey);
    EXPECT_EQ(again.ReadInteger("MainFrom", "Top", 0), 120);
    // LogForm was never written, so its default comes back.
    EXPECT_EQ(again.ReadInteger("LogForm", "Top", 33), 33);
    EXPECT_EQ(again.ReadString(ConfigValues::FilterItems), "0 3 ");
}

// ---------------------------------------------------------------- hive trouble

TEST_F(ConfigTest, ADamagedMachineHiveIsReportedAndLeftAlone)
{
    const QString file = Registry().hiveFile(HKLM);
    QDir().mkpath(Registry::defaultDir());
    // A hive cut off in the middle of a field, which cannot be parsed.
    const QByteArray garbage = "{ \"format\": \"quillmarsh-registry-hive\", \"ver";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    // Opening a damaged hive throws nothing; it only leaves the accessor without a current key.
    TNewReg reg(ConfigFamily::AuthService);  // opening stays silent
    EXPECT_FALSE(reg.HasCurrentKey());
    ERegistryError::Kind kind{};
    // A read reports Damaged with the hive path rather than quietly returning the default.
    EXPECT_TRUE(errorText([&] { reg.ReadString(ConfigValues::NameDS); }, &kind).contains(file));
    EXPECT_EQ(kind, ERegistryError::Damaged);
    // A write is refused the same way, which keeps it from replacing the broken file.
    EXPECT_TRUE(errorText([&] { reg.WriteString("ODBC", "NameDS", "Other"); }, &kind).contains(file));
    EXPECT_EQ(kind, ERegistryError::Damaged);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is byte for byte what was written; neither call rewrote it.
    EXPECT_EQ(f.readAll(), garbage);
}

struct NoRightsCase {
    const char* label;
    // Without write rights in both cases; this only decides whether the child can open the file at
    // all.
    bool hiveReadable;  // readable by the other user, though not writable
};

class NoRights : public ConfigTest, public ::testing::WithParamInterface<NoRightsCase> {};

// Without the right to write the machine hive the accessor has no key: reads
// give the defaults without a message, writes fail to create the section.
TEST_P(NoRights, ReadsGiveDefaultsAndWritesFail)
{
    // A value is stored while rights are still present, to show that the reads below do not reach
    // it.
    store("MISC", "Welcome Message", RegValue::string("Hello"));
    const QStringList asOther = withoutRights(GetParam().hiveReadable);
    // The default and "none": without write rights the child gets no key, even when the hive is
    // readable.
    EXPECT_EQ(runChild(asOther, {"read", "MISC", "Welcome Message", "Welcome From Quillmarsh"}),
              "Welcome From Quillmarsh|none");
    // The text the child caught from its write; the section cannot be created.
    EXPECT_EQ(runChild(asOther, {"write", "MISC", "Welcome Message", "Changed"}), "Failed to create key MISC");

    // Rights are restored before the parent reads, so stored works even when the test is not root.
    restoreRights();
    EXPECT_EQ(stored("MISC", "Welcome Message")->text, "Hello");
    // With its rights back the same program reads the stored value.
    EXPECT_EQ(runChild({}, {"read", "MISC", "Welcome Message", "x"}), "Hello|current");
}

INSTANTIATE_TEST_SUITE_P(Hives, NoRights,
                         ::testing::Values(NoRightsCase{"Unreadable", false}, NoRightsCase{"ReadOnly", true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct BrokenHiveCase {
    const char* label;
    // Written over the whole hive file.
    QByteArray content;
    // A phrase that the error message must contain.
    const char* why;
};
// Makes gtest print the label instead of the content bytes, one of which runs to many megabytes.
void PrintTo(const BrokenHiveCase& c, std::ostream* os) { *os << c.label; }

class BrokenHive : public ConfigTest, public ::testing::WithParamInterface<BrokenHiveCase> {};

// Defaults shown as if they were stored would be saved back over the
// administrator's settings: whoever reads a broken hive is told, with or
// without the right to write it.
TEST_P(BrokenHive, IsReportedToAReaderWithOrWithoutWriteRights)
{
    // A valid hive with a value is made first, so the file exists before it is overwritten.
    store("MISC", "Welcome Message", RegValue::string("Hello"));
    const QString hive = Registry().hiveFile(HKLM);
    {
        QFile f(hive);
        // Truncate makes the shorter content replace the file completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(GetParam().content);
    }
    // The same broken file is read twice: by a user who may write it and by one who may only read
    // it.
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite ? "may write" : "may only read");
        // The readable variant lets the child reach the parse and report the breakage instead of
        // merely failing to open.
        const std::string out = runChild(mayWrite ? QStringList() : withoutRights(true),
                                         {"read", "MISC", "Welcome Message", "Welcome From Quillmarsh"});
        EXPECT_NE(out.find(hive.toStdString()), std::string::npos) << out;
        EXPECT_NE(out.find(GetParam().why), std::string::npos) << out;
        // The default must not appear; a broken hive never falls back to defaults.
        EXPECT_EQ(out.find("Welcome From Quillmarsh"), std::string::npos) << out;
        restoreRights();
    }
    // The size is unchanged, so neither reader rewrote or truncated the hive.
    EXPECT_EQ(QFileInfo(hive).size(), GetParam().content.size());
}

// Three ways to break a hive: truncated text, a format tag with no version, and a file of 17 << 20
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Hives, BrokenHive,
    ::testing::Values(BrokenHiveCase{"Damaged", "{ \"format\": \"quillmarsh-registry-hive\", \"ver", "is damaged"},
                      BrokenHiveCase{"NoFormatVersion",
                                     R"({"format":"quillmarsh-registry-hive","root":"HKEY_LOCAL_MACHINE","key":{}})",
                                     "it has no valid format version"},
                      BrokenHiveCase{"TooLarge", QByteArray(17 << 20, ' '), "more than a hive may hold"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- content type

struct ContentCase {
    const char* label;
    const char* fileName;
    const char* expected;
};

class ContentTypes : public ConfigTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentTypes, ComeFromTheExtensionKey)
{
    Registry reg;
    // Extension keys live under the classes root, with the Content Type value directly in each
    // key.
    const RegRoot HKCR = RegRoot::ClassesRoot;
    reg.createKey(HKCR, ".txt");
    reg.writeValue(HKCR, ".txt", "Content Type", RegValue::string("text/plain"));
    // The keys after .txt cover fallbacks: an empty value, a value under another name, a DWord,
    // and a value only in a subkey.
    reg.createKey(HKCR, ".empty");
    reg.writeValue(HKCR, ".empty", "Content Type", RegValue::string(""));
    reg.createKey(HKCR, ".novalue");
    reg.writeValue(HKCR, ".novalue", "Other", RegValue::string("x/y"));
    reg.createKey(HKCR, ".num");
    reg.writeValue(HKCR, ".num", "Content Type", RegValue::fromDWord(1));
    reg.createKey(HKCR, ".txt\\inner");
    reg.writeValue(HKCR, ".txt\\inner", "Content Type", RegValue::string("x/inner"));
    // Each file name is looked up against this same set of keys.
    EXPECT_EQ(ContentType::forFile(GetParam().fileName), GetParam().expected);
}

// The extension is what follows the last dot in the file name, compared without regard to case. A
// dot in a folder name is not an extension. An empty, missing or non-string value gives
// application/octet-stream, and a name reaching the .txt\\inner subkey does not find its value.
INSTANTIATE_TEST_SUITE_P(
    Files, ContentTypes,
    ::testing::Values(ContentCase{"Known", "report.txt", "text/plain"},
                      ContentCase{"OtherCase", "/tmp/REPORT.TXT", "text/plain"},
                      ContentCase{"LastDotCounts", "archive.tar.txt", "text/plain"},
                      ContentCase{"UnknownExtension", "image.png", "application/octet-stream"},
                      ContentCase{"NoExtension", "README", "application/octet-stream"},
                      ContentCase{"DotInFolderOnly", "/tmp/a.b/README", "application/octet-stream"},
                      ContentCase{"EmptyValue", "x.empty", "application/octet-stream"},
                      ContentCase{"MissingValue", "x.novalue", "application/octet-stream"},
                      ContentCase{"NotText", "x.num", "application/octet-stream"},
                      ContentCase{"NoWalkIntoSubkeys", "x.txt\\inner", "application/octet-stream"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- table and contract

TEST(ConfigTable, EntriesAreUniqueAndTheirDefaultsReadUnderTheEncoding)
{
    // Ids are family/SECTION/IDENT in upper case, so two entries differing only in case count as
    // duplicates, matching find's lookup regardless of case at the end.
    QSet<QString> seen;
    for (const ConfigValue& v : ConfigValues::kAll) {
        const QString id = QString("%1/%2/%3").arg(int(v.family)).arg(v.sectionName().toUpper(), v.identName().toUpper());
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        // String defaults need no parsing; integer and boolean defaults must parse under the same
        // encoding the reads use.
        if (!v.hasDefault() || v.kind == ConfigKind::String) continue;
        EXPECT_TRUE(TRegIniFile::parseInteger(v.defaultString()).has_value()) << v.ident;
        if (v.kind == ConfigKind::Boolean) {
            // A boolean default must be exactly "0" or "1", since reads of the table compare the
            // default text with "1".
            EXPECT_TRUE(v.defaultString() == "0" || v.defaultString() == "1") << v.ident;
        }
    }
    EXPECT_EQ(ConfigValues::find(ConfigFamily::AuthService, "udp", "udpport")->defaultInteger(), 1645);
    EXPECT_EQ(ConfigValues::find(ConfigFamily::AcctService, "UDP", "UDPPort")->defaultInteger(), 1646);
    EXPECT_EQ(ConfigValues::find(ConfigFamily::Console, "LogForm", "Left")->ident, std::string("Left"));
    // An ident not in the table gives nullptr.
    EXPECT_EQ(ConfigValues::find(ConfigFamily::Console, "LogForm", "Right"), nullptr);
}

TEST(ServiceContractTest, CommandsNameTheServicesBesideTheConsole)
{
    const QString dir = TestEnv::binDir() + "/";
    // The program directory is the test binary directory with a trailing slash, and install
    // command lines are built from it.
    EXPECT_EQ(ServiceContract::programDir(), dir);
    EXPECT_EQ(ServiceContract::installCommandLine(ServiceContract::Authentication), dir + "authsvc -install");
    EXPECT_EQ(ServiceContract::installCommandLine(ServiceContract::Accounting), dir + "acctsvc -install");
    // The debug line appends -debug to the given path as it stands, leaving the space in the path
    // unquoted.
    EXPECT_EQ(ServiceContract::debugCommandLine("/opt/q r/authsvc"), "/opt/q r/authsvc -debug");
}

}  // namespace
