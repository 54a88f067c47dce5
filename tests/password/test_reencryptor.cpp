// Re-encryption of the stored passwords of both tables through positioned
// updates, in one transaction, on both drivers.
#include "PasswordFixture.h"

#include "StoredForm.h"
#include "THstmt.h"
#include "TPasswordReencryptor.h"

#include <tuple>

namespace {

struct Change {
    const char* name;
    const char* oldPassword;
    const char* newPassword;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// PlainStaysPlain has empty old and new passwords: every row is rewritten under no password and
// must come out as before.
const Change kChanges[] = {
    {"PlainToEncrypted", "", "NewPass8"},
    {"EncryptedToPlain", "OldPass8", ""},
    {"OldToNew", "OldPass8", "An0ther-Password"},
    {"PlainStaysPlain", "", ""},
};

// For group rows, owner holds the group number as text; addRow and valueOf convert it with toInt.
struct Row {
    bool group;
    QString owner;
    int attId;
    int order;
    QString plain;
};

// Values that a careless rewrite would change: quotes, non-ASCII text,
// trailing blanks, the word "null", text that looks hexadecimal.
const QList<Row> kPasswordRows = {
    {true, "10", 2, 0, "grouppw"},
    {true, "10", 3, 0, "chap secret"},
    {true, "11", 76, 0, "0123456789ABCDEF0123"},
    {false, "alice", 2, 0, "alice's pw"},
    {false, "alice", 2, 1, "second one"},
    {false, "bob", 3, 0, "Zoë Müller"},
    {false, "bob", 76, 0, "tokenkey"},
    {false, "carol", 2, 0, "trailing  "},
    {false, "carol", 2, 1, "null"},
};

class Reencryptor : public PasswordFixture, public ::testing::TestWithParam<std::tuple<TestDriver, Change>> {
protected:
    void SetUp() override { setUpDatabase(std::get<0>(GetParam())); }
    void TearDown() override { tearDownDatabase(); }

    // Sends the row to the group or the user table by its group flag.
    void addRow(const Row& r, const QString& stored)
    {
        if (r.group)
            addGroupRow(r.owner.toInt(), r.attId, stored, r.order);
        else
            addUserRow(r.owner, r.attId, stored, r.order);
    }
    QString valueOf(const Row& r)
    {
        return r.group ? groupValue(r.owner.toInt(), r.attId, r.order) : userValue(r.owner, r.attId, r.order);
    }
};

TEST_P(Reencryptor, EveryPasswordValueMovesToTheNewPasswordAndNothingElseChanges)
{
    const Change c = std::get<1>(GetParam());
    // Each password row starts as the encryption of its plain value under the old password.
    for (const Row& r : kPasswordRows) addRow(r, EncryptAttributeValue(r.plain, c.oldPassword));
    // Rows with attributes 1 and 49 are not password rows; "4A4B" looks like hexadecimal yet must
    // stay as it is.
    const QList<Row> others = {{true, "10", 1, 0, "group user name"}, {false, "alice", 49, 0, "3"},
                               {false, "bob", 1, 0, "4A4B"}};
    for (const Row& r : others) addRow(r, r.plain);
    addGroupNull(12, 2);

    TPasswordReencryptor work(Hdbc1);
    int progress = 0;
    // Called once for each rewritten row, so its count must match RowsWritten.
    work.OnRow = [&] { ++progress; };
    ASSERT_TRUE(work.Run(c.oldPassword, c.newPassword)) << work.ErrorText().toStdString();

    // Only the nine password rows count; the other rows and the NULL are not written.
    EXPECT_EQ(work.RowsWritten(), kPasswordRows.size());
    EXPECT_EQ(progress, kPasswordRows.size());
    for (const Row& r : kPasswordRows) {
        EXPECT_EQ(valueOf(r), EncryptAttributeValue(r.plain, c.newPassword)) << r.owner.toStdString() << " " << r.attId;
        // Round trip: decrypting the new value under the new password gives back the original
        // plain text.
        EXPECT_EQ(PlainAttributeValue(valueOf(r), c.newPassword), r.plain);
    }
    for (const Row& r : others) EXPECT_EQ(valueOf(r), r.plain) << "attribute " << r.attId << " is not a password";
    EXPECT_EQ(groupValue(12, 2), "NULL") << "a NULL holds no password and stays NULL";
}

INSTANTIATE_TEST_SUITE_P(Drivers, Reencryptor,
                         ::testing::Combine(::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                                            ::testing::ValuesIn(kChanges)),
                         [](const auto& info) {
                             return testDriverName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class ReencryptorFailures : public PasswordFixture, public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override { setUpDatabase(GetParam()); }
    void TearDown() override { tearDownDatabase(); }
};

TEST_P(ReencryptorFailures, TextThatIsNotHexUnderAnOldPasswordIsEncryptedAsThePlainTextItIs)
{
    // dave's value is not under OldPass8; instead of failing, it is treated as plain text and
    // encrypted under the new password.
    addUserRow("dave", 2, "typed while no password was set");
    addUserRow("erin", 2, EncryptAttributeValue("proper", "OldPass8"));
    TPasswordReencryptor work(Hdbc1);
    ASSERT_TRUE(work.Run("OldPass8", "NewPass8")) << work.ErrorText().toStdString();
    EXPECT_EQ(userValue("dave", 2), EncryptAttributeValue("typed while no password was set", "NewPass8"));
    EXPECT_EQ(userValue("erin", 2), EncryptAttributeValue("proper", "NewPass8"));
}

TEST_P(ReencryptorFailures, ARowTheDatabaseRefusesRollsBackBothTablesAndRestoresAutocommit)
{
    addGroupRow(10, 2, "group one");
    addGroupRow(11, 3, "group two");
    addUserRow("alice", 2, "alice pw");
    addUserRow("bob", 2, "bob pw");
    addUserRow("carol", 3, "carol pw");
    // bob's row is the first user row the database refuses, after both group rows have been
    // written.
    rejectUpdatesOf("bob");
    const QStringList before = allRows();

    TPasswordReencryptor work(Hdbc1);
    EXPECT_FALSE(work.Run("", "NewPass8"));
    EXPECT_TRUE(work.ErrorText().contains("row refused by the test")) << work.ErrorText().toStdString();
    // At least the two group rows were written, so the equal snapshot below shows the rollback
    // also covered the group table.
    EXPECT_GE(work.RowsWritten(), 2) << "the group rows were written before the refused row";
    EXPECT_EQ(allRows(), before);

    // The connection commits each statement by itself again.
    THstmt stmt;
    // A statement on the same connection, committed by nothing but autocommit.
    stmt.SetHdbc(Hdbc1);
    ASSERT_TRUE(stmt.ExecSQL("UPDATE ATTUSEDB SET ATTRequired = 0 WHERE LOGONNAME = 'alice'"));
    // Read back through the fixture's dsn, which sees the update only if it was committed.
    EXPECT_EQ(scalar("SELECT ATTRequired FROM ATTUSEDB WHERE LOGONNAME = 'alice'"), "0");
}

struct LengthCase {
    const char* name;
    int plainLength;
    const char* newPassword;
    bool fits;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ReencryptorLengths : public PasswordFixture,
                           public ::testing::TestWithParam<std::tuple<TestDriver, LengthCase>> {
protected:
    void SetUp() override { setUpDatabase(std::get<0>(GetParam())); }
    void TearDown() override { tearDownDatabase(); }
};

TEST_P(ReencryptorLengths, AValueIsWrittenWholeOrRefusedWithEveryRowKept)
{
    const LengthCase c = std::get<1>(GetParam());
    // A plain value of exactly plainLength characters.
    const QString plain(c.plainLength, QLatin1Char('v'));
    addGroupRow(10, 2, "short");
    addUserRow("long", 2, plain);
    const QStringList before = allRows();

    TPasswordReencryptor work(Hdbc1);
    const bool done = work.Run("", c.newPassword);
    if (c.fits) {
        ASSERT_TRUE(done) << work.ErrorText().toStdString();
        EXPECT_EQ(userValue("long", 2), EncryptAttributeValue(plain, c.newPassword));
        EXPECT_EQ(PlainAttributeValue(userValue("long", 2), c.newPassword), plain);
    } else {
        EXPECT_FALSE(done);
        // The message names the row and the length the encrypted value would need, computed here
        // with the same EncryptAttributeValue.
        EXPECT_EQ(work.ErrorText(),
                  QStringLiteral("The new stored value of attribute 2 of user \"long\" (order 0) needs %1 "
                                 "characters, but the column holds 255. No stored password was changed.")
                      .arg(EncryptAttributeValue(plain, c.newPassword).size()));
        EXPECT_EQ(allRows(), before);
    }
}

// Under NewPass8, a 120-character value still fits the 255-character column and a 121-character
// one no longer does; a 255-character value under no password is kept whole.
const LengthCase kLengths[] = {
    {"Encrypted120Fits", 120, "NewPass8", true},
    {"Encrypted121Refused", 121, "NewPass8", false},
    {"Encrypted200Refused", 200, "NewPass8", false},
    {"Plain255KeptWhole", 255, "", true},
};

INSTANTIATE_TEST_SUITE_P(Drivers, ReencryptorLengths,
                         ::testing::Combine(::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                                            ::testing::ValuesIn(kLengths)),
                         [](const auto& info) {
                             return testDriverName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

QRS_BOTH_DRIVERS(ReencryptorFailures);

TEST(ReencryptorWithoutConnection, ReportsTheMissingLinkAndTouchesNothing)
{
    TPasswordReencryptor work(nullptr);
    EXPECT_FALSE(work.Run("", "NewPass8"));
    // Without a connection, Run fails at once and its text names the Hdbc property.
    EXPECT_EQ(work.ErrorText(), "Property Hdbc of TNewPassFrm not set.");
}

TEST(ReencryptorWithoutConnection, ADataSourceThatCannotBeReachedGivesTheDriverManagersText)
{
    // The environment and the connection are children of the local data module and are deleted
    // with it.
    QObject dataModule;
    new THenv(&dataModule);
    auto* dbc = new THdbc(&dataModule);
    dbc->SetDataSource("NoSuchRadiusSource");
    TPasswordReencryptor work(dbc);
    EXPECT_FALSE(work.Run("", "NewPass8"));
    EXPECT_TRUE(work.ErrorText().contains("not found")) << work.ErrorText().toStdString();
    // After the failed connect the connection is left closed.
    EXPECT_FALSE(dbc->Connected());
}

}  // namespace
