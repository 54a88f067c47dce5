// Start-up settling of an encryption password a change left pending, against
// the stored password rows of a real database on both drivers.
#include "PasswordFixture.h"

#include "Registry.h"
#include "StoredForm.h"
#include "TEncryptionPasswordStore.h"
#include "TPendingPasswordSettler.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

using Outcome = TPendingPasswordSettler::Outcome;

// Logged when the settler adopts the pending password as the stored one.
const QString kPendingLine = QStringLiteral(
    "Encryption password: the pending password of an unfinished change is now the stored password; the password "
    "rows are under it.");
// Logged when the settler drops the pending password and keeps the stored one.
const QString kStoredLine = QStringLiteral(
    "Encryption password: the pending password of an unfinished change was dropped; the password rows are under "
    "the stored password.");
// Puts the reason into the undecided message at %1; the reasons are ASCII literals, so
// QLatin1String reads them as they are.
QString undecided(const char* why)
{
    return QStringLiteral("Encryption password: an unfinished change left a pending password, and %1. The stored "
                          "and the pending password are both kept; either is taken as the old password at the next "
                          "change.")
        .arg(QLatin1String(why));
}

struct Case {
    const char* name;
    const char* stored;
    // nullopt means no pending password is set at all, unlike an empty pending password, which
    // stands for a change back to plain text.
    std::optional<const char*> pending;
    // The password the rows were written under; a later row under another one.
    std::optional<const char*> rowsUnder;
    std::optional<const char*> laterRowUnder;
    Outcome outcome;
    // Expected registry password after Run, with pendingAfter the expected pending entry.
    const char* storedAfter;
    std::optional<const char*> pendingAfter;
    QString line;  // empty: no line at all
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// For example, in NeitherFits the rows are under Another8, which is neither OldPass8 nor NewPass8,
// so both passwords are kept. In PendingIsTheStoredOne the two passwords are equal, and the
// pending one is dropped whatever the rows are under.
const Case kCases[] = {
    {"PendingFitsTheRows", "OldPass8", "NewPass8", "NewPass8", {}, Outcome::SettledToPending, "NewPass8", {},
     kPendingLine},
    {"StoredFitsTheRows", "OldPass8", "NewPass8", "OldPass8", {}, Outcome::SettledToStored, "OldPass8", {},
     kStoredLine},
    {"FirstPasswordCommitted", "", "NewPass8", "NewPass8", {}, Outcome::SettledToPending, "NewPass8", {},
     kPendingLine},
    {"FirstPasswordNeverCommitted", "", "NewPass8", "", {}, Outcome::SettledToStored, "", {}, kStoredLine},
    {"BackToPlainTextCommitted", "OldPass8", "", "", {}, Outcome::SettledToPending, "", {}, kPendingLine},
    {"NeitherFits", "OldPass8", "NewPass8", "Another8", {}, Outcome::Undecided, "OldPass8", "NewPass8",
     undecided("the password rows fit neither the stored nor the pending password")},
    {"NoEncryptedRow", "OldPass8", "NewPass8", {}, {}, Outcome::Undecided, "OldPass8", "NewPass8",
     undecided("no password row is encrypted, so the rows cannot tell which password they are under")},
    // After the commit the console went on writing under the older password.
    {"RowsUnderBoth", "OldPass8", "NewPass8", "NewPass8", "OldPass8", Outcome::Undecided, "OldPass8", "NewPass8",
     undecided("the password rows fit neither the stored nor the pending password")},
    {"PlainRowAddedAfterTheCommit", "", "NewPass8", "NewPass8", "", Outcome::Undecided, "", "NewPass8",
     undecided("the password rows fit both the stored and the pending password")},
    {"NothingPending", "OldPass8", {}, "NewPass8", {}, Outcome::NothingPending, "OldPass8", {}, QString()},
    {"PendingIsTheStoredOne", "OldPass8", "OldPass8", "Another8", {}, Outcome::SettledToStored, "OldPass8", {},
     QStringLiteral("Encryption password: the pending password was the stored one and was dropped.")},
};

class PendingPassword : public PasswordFixture, public ::testing::TestWithParam<std::tuple<TestDriver, Case>> {
protected:
    // The first tuple element picks the driver and the second the case.
    void SetUp() override { setUpDatabase(std::get<0>(GetParam())); }
    void TearDown() override { tearDownDatabase(); }
};

TEST_P(PendingPassword, TheRowsDecideOrBothAreKept)
{
    const Case c = std::get<1>(GetParam());
    setStoredPassword(c.stored);
    // With no pending value the store is left without a pending entry.
    if (c.pending) TEncryptionPasswordStore::SetPending(*c.pending);
    if (c.rowsUnder) {
        // A NULL says nothing about any password.
        addGroupRow(10, 2, EncryptAttributeValue("group secret", *c.rowsUnder));
        addUserRow("alice", 2, EncryptAttributeValue("alice pw", *c.rowsUnder));
        addUserRow("bob", 76, EncryptAttributeValue("Zoë's token", *c.rowsUnder));
        addGroupNull(11, 3);
    }
    // The later row is written under a different password, so the rows no longer agree on one
    // password.
    if (c.laterRowUnder) addUserRow("carol", 3, EncryptAttributeValue("added later", *c.laterRowUnder));
    // Added in every case, so NoEncryptedRow has only this plain row to judge by.
    addUserRow("bob", 1, "bob");
    const QStringList rows = allRows();

    QStringList lines;
    // Run reports each log line through the callback and returns the Outcome.
    TPendingPasswordSettler settler(Hdbc1);
    EXPECT_EQ(settler.Run([&](const QString& l) { lines << l; }), c.outcome);

    EXPECT_EQ(storedPassword(), c.storedAfter);
    const std::optional<QString> pending = TEncryptionPasswordStore::Pending();
    EXPECT_EQ(pending.has_value(), c.pendingAfter.has_value());
    if (pending && c.pendingAfter) {
        EXPECT_EQ(*pending, *c.pendingAfter);
    }
    // A case expects either no line or exactly its one line.
    EXPECT_EQ(lines, c.line.isEmpty() ? QStringList() : QStringList{c.line});
    EXPECT_EQ(allRows(), rows) << "settling never touches a row";
    // Empty or missing passwords are skipped, since every string contains the empty string.
    for (const std::optional<const char*>& pw : {std::optional<const char*>(c.stored), c.pending}) {
        if (pw && **pw) {
            EXPECT_FALSE(lines.join('\n').contains(*pw)) << "a password is never shown";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, PendingPassword,
                         ::testing::Combine(::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             // Test names join the driver name and the case name with an
                             // underscore.
                             return testDriverName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class PendingPasswordFailures : public PasswordFixture, public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override { setUpDatabase(GetParam()); }
    void TearDown() override { tearDownDatabase(); }
};

TEST_P(PendingPasswordFailures, AnUnreachableDatabaseKeepsBothAndSaysWhy)
{
    setStoredPassword("OldPass8");
    TEncryptionPasswordStore::SetPending("NewPass8");
    // Pointing the connection at a data source that does not exist makes reading the rows fail.
    Hdbc1->SetDataSource(QStringLiteral("NoSuchDataSource"));
    QStringList lines;
    EXPECT_EQ(TPendingPasswordSettler(Hdbc1).Run([&](const QString& l) { lines << l; }), Outcome::Failed);
    EXPECT_EQ(storedPassword(), "OldPass8");
    EXPECT_EQ(TEncryptionPasswordStore::Pending(), std::optional<QString>("NewPass8"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Encryption password: an unfinished change left a pending password, but the "
                                    "password rows cannot be read ("))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("); the stored and the pending password are both kept.")) << lines[0].toStdString();
    // "Pass8" ends both passwords, so this single check covers both.
    EXPECT_FALSE(lines[0].contains("Pass8")) << "a password is never shown";
}

TEST_P(PendingPasswordFailures, AnUnreadableRegistryIsReportedAndNothingChanges)
{
    addUserRow("alice", 2, EncryptAttributeValue("alice pw", "NewPass8"));
    const QString hive = Registry().hiveFile(RegRoot::LocalMachine);
    // The hive is moved aside rather than deleted and is renamed back after Run, so the stored and
    // pending values can be read again afterwards.
    const QString saved = hive + QStringLiteral(".saved");
    setStoredPassword("OldPass8");
    TEncryptionPasswordStore::SetPending("NewPass8");
    ASSERT_TRUE(QFile::rename(hive, saved));
    ASSERT_TRUE(QDir().mkdir(hive));
    QStringList lines;
    const Outcome outcome = TPendingPasswordSettler(Hdbc1).Run([&](const QString& l) { lines << l; });
    // The directory must be removed before the hive can be renamed back to its path.
    QDir().rmdir(hive);
    ASSERT_TRUE(QFile::rename(saved, hive));
    EXPECT_EQ(outcome, Outcome::Failed);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Encryption password: a pending password cannot be looked for (")) << lines[0].toStdString();
    EXPECT_EQ(storedPassword(), "OldPass8");
    EXPECT_EQ(TEncryptionPasswordStore::Pending(), std::optional<QString>("NewPass8"));
}

QRS_BOTH_DRIVERS(PendingPasswordFailures);

}  // namespace
