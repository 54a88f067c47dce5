// How the import reads a line of a users file or a comma-delimited file, how
// it splits a file into lines, random token keys and the conversion log.
#include "RandomTokenKey.h"
#include "TCommaLine.h"
#include "TConversionLog.h"
#include "TUserImport.h"
#include "TUsersFileLine.h"
#include "TestEnv.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// One users-file line and what Parse must return: its kind, its user name, and each item written
// as name|value so the list compares as text.
struct UsersCase {
    const char* line;
    TUsersFileLine::Kind kind;
    const char* user;
    QStringList items;  // "name|value"
};

class UsersFileLines : public ::testing::TestWithParam<UsersCase> {};

TEST_P(UsersFileLines, AreReadAsTheImportNeedsThem)
{
    const UsersCase& c = GetParam();
    SCOPED_TRACE(c.line);
    const TUsersFileLine p = TUsersFileLine::Parse(QString::fromUtf8(c.line));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.user, QString::fromUtf8(c.user));
    QStringList items;
    // Items are flattened in parse order, so the order of the items is checked as well as their
    // contents.
    for (const TImportItem& it : p.items) items << it.name + "|" + it.value;
    EXPECT_EQ(items, c.items);
}

using K = TUsersFileLine;
// Blank lines, '#' lines and indented lines without '=' are skipped. An unindented word alone is
// NoName, an unindented name starts an Entry, and indented lines are Reply items. Unquoted parts
// lose their spaces and are joined ("sec ret" gives secret, a b "c" gives abc). Quoted text keeps
// spaces and commas, and :=, ==, += read like =.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsersFileLines,
    ::testing::Values(
        UsersCase{"", K::Skip, "", {}}, UsersCase{"# a comment = x", K::Skip, "", {}},
        UsersCase{"\tno equals sign", K::Skip, "", {}}, UsersCase{"lonely", K::NoName, "", {}},
        UsersCase{"alice\tPassword = \"wonder land\"", K::Entry, "alice", {"Password|wonder land"}},
        UsersCase{"bob Password = sec ret, Expiration = \"Jan 1 2030\"", K::Entry, "bob",
                  {"Password|secret", "Expiration|Jan 1 2030"}},
        UsersCase{"carol Auth-Type := Local, User-Password == \"a,b\"", K::Entry, "carol",
                  {"Auth-Type|Local", "User-Password|a,b"}},
        // Items end where no "=" is left.
        UsersCase{"dave\tPassword = x, Fall-Through", K::Entry, "dave", {"Password|x"}},
        UsersCase{"erin\t", K::Entry, "erin", {}},
        UsersCase{"\tService-Type = Framed-User,", K::Reply, "", {"Service-Type|Framed-User"}},
        UsersCase{"  Framed-Route += \"10.0.0.0/8 10.0.0.1 1\",", K::Reply, "", {"Framed-Route|10.0.0.0/8 10.0.0.1 1"}},
        UsersCase{"\tClass = a b \"c\" ,", K::Reply, "", {"Class|abc"}},
        UsersCase{"\tFilter-Id =", K::Reply, "", {"Filter-Id|"}}),
    [](const auto& info) { return std::to_string(info.index); });

// Only an unindented, upper-case DEFAULT counts; lower case, or DEFAULT used as an indented
// attribute name, does not.
TEST(UsersFileLine, OnlyTheDefaultEntryIsTheDefaultEntry)
{
    EXPECT_TRUE(TUsersFileLine::Parse("DEFAULT\tAuth-Type := System").IsDefaultEntry());
    EXPECT_FALSE(TUsersFileLine::Parse("default\tAuth-Type := System").IsDefaultEntry());
    EXPECT_FALSE(TUsersFileLine::Parse("\tDEFAULT = 1").IsDefaultEntry());
}

// One comma-delimited line and the fields Parse must return, with an empty string for each field
// the line lacks.
struct CommaCase {
    const char* line;
    TCommaLine::Kind kind;
    const char* user;
    const char* password;
    const char* type;
    const char* key;
};

class CommaLines : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaLines, AreReadInBothForms)
{
    const CommaCase& c = GetParam();
    SCOPED_TRACE(c.line);
    const TCommaLine p = TCommaLine::Parse(QString::fromUtf8(c.line));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.user, QString::fromUtf8(c.user));
    EXPECT_EQ(p.password, QString::fromUtf8(c.password));
    EXPECT_EQ(p.tokenType, QString::fromUtf8(c.type));
    EXPECT_EQ(p.tokenKey, QString::fromUtf8(c.key));
}

using C = TCommaLine;
// '#' lines and empty lines are skipped, a line without a comma is NoComma, and an empty first
// field is NoUser. With a non-empty second field the line is Password, trimmed of outer spaces and
// control characters; with three fields the last one is the password (ann,old,new gives new). An
// empty second field makes a Token line, with type and key trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommaLines,
    ::testing::Values(CommaCase{"", C::Skip, "", "", "", ""}, CommaCase{"#x,y", C::Skip, "", "", "", ""},
                      CommaCase{"nocomma", C::NoComma, "", "", "", ""}, CommaCase{",pw", C::NoUser, "", "", "", ""},
                      CommaCase{"ann,pass word ", C::Password, "ann", "pass word", "", ""},
                      CommaCase{"ann,\x01 pw\x7f", C::Password, "ann", "pw", "", ""},
                      CommaCase{"ann,old,new", C::Password, "ann", "new", "", ""},
                      CommaCase{"o'hara,,2, RANDOM ", C::Token, "o'hara", "", "2", "RANDOM"},
                      CommaCase{"ben,,0", C::Token, "ben", "", "0", ""}),
    [](const auto& info) { return std::to_string(info.index); });

// RANDOM matches in any letter case, but only as the whole key.
TEST(CommaLine, RandomIsAskedForInAnyLetterCase)
{
    EXPECT_TRUE(TCommaLine::Parse("a,,0,Random").WantsRandomKey());
    EXPECT_FALSE(TCommaLine::Parse("a,,0,RANDOMX").WantsRandomKey());
}

TEST(ImportFile, ByteOrderMarkLineEndsAndALastLineWithoutEndAreReadLikeAnyOther)
{
    const QStringList expected = {"alice\tPassword = \"x\"", "\tService-Type = Framed-User", "", "bob,pw"};
    // A UTF-8 byte order mark is dropped and CRLF reads like LF. Blank lines are kept, and a final
    // newline adds no empty line, so both inputs give the same four lines.
    EXPECT_EQ(TUserImport::SplitLines("\xEF\xBB\xBF" "alice\tPassword = \"x\"\r\n\tService-Type = Framed-User\r\n\r\nbob,pw"),
              expected);
    EXPECT_EQ(TUserImport::SplitLines("alice\tPassword = \"x\"\n\tService-Type = Framed-User\n\nbob,pw\n"), expected);
    EXPECT_EQ(TUserImport::SplitLines("caf\xC3\xA9,pw"), QStringList({QString::fromUtf8("caf\xC3\xA9,pw")}));
    // Not UTF-8: read as Latin-1 rather than with replacement characters.
    EXPECT_EQ(TUserImport::SplitLines("caf\xE9,pw"), QStringList({QString::fromUtf8("caf\xC3\xA9,pw")}));
    // Empty input gives no lines at all, not one empty line.
    EXPECT_TRUE(TUserImport::SplitLines("").isEmpty());

    QStringList lines;
    QString error;
    // A file that cannot be read gives false together with a non-empty error text.
    EXPECT_FALSE(TUserImport::ReadLines(TestEnv::workDir() + "/no-such-file", &lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RandomTokenKey, IsSixteenUpperCaseHexDigitsAndNeverRepeats)
{
    const QRegularExpression hex16("^[0-9A-F]{16}$");
    QSet<QString> seen;
    // The set grows only on new keys, so any repeat among the 1000 leaves it smaller than 1000.
    for (int i = 0; i < 1000; ++i) {
        const QString key = RandomTokenKey();
        ASSERT_TRUE(hex16.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(ConversionLog, ReplacesTheEarlierLogAndEscapesControlCharacters)
{
    const QString path = TestEnv::workDir() + "/cvtlog.txt";
    QString error;
    ASSERT_TRUE(TConversionLog::Write({"first", "second"}, &error, path)) << error.toStdString();
    // This second write replaces the first log. ESC and the newline inside an entry are written as
    // \xNN escapes, so one entry can never start a line of its own, and each entry ends with
    // exactly one newline.
    ASSERT_TRUE(TConversionLog::Write({"evil\x1b[2J, name\nforged line"}, &error, path)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("evil\\x1b[2J, name\\x0aforged line\n"));
    // An empty list still rewrites the file, leaving it at zero bytes.
    ASSERT_TRUE(TConversionLog::Write({}, &error, path));
    EXPECT_EQ(QFile(path).size(), 0);
    // A path inside a missing directory fails and sets the error text.
    EXPECT_FALSE(TConversionLog::Write({"x"}, &error, TestEnv::workDir() + "/no-such-dir/cvtlog.txt"));
    EXPECT_FALSE(error.isEmpty());
}
}  // namespace
