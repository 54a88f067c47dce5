// The dictionary window's commands without the window, on both drivers: the
// identifier rule, names stored as typed, and the three cascades with their
// single transaction.
#include "DictionaryFixture.h"
#include "EDictionaryError.h"
#include "TDictionaryEditor.h"

#include <functional>

namespace {
using DictionaryEditor = DictionaryFixture;

// 3000 is the highest ATTID even though 2000 is written after it, so the new attribute must be
// 3001.
TEST_P(DictionaryEditor, NewAttributeFollowsTheHighestIdAsVendorZeroIntegerWithItsNameAsTyped)
{
    // The highest identifier is not the last row written.
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (3000, 1, 'HIGH', 'string', 0)");
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (2000, 1, 'LOW', 'string', 0)");
    TDictionaryEditor ed(Hdbc1);
    // A single quote, double quotes and a backslash together; every command below must store this
    // name unchanged.
    const QString name = QStringLiteral("O'Hara \"quoted\" \\ 'x'");
    EXPECT_EQ(ed.AddAttribute(name, 1234), 3001);
    EXPECT_EQ(scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 3001"), name);
    EXPECT_EQ(scalar("SELECT ATTVendor FROM ATTDB WHERE ATTID = 3001"), "0");
    EXPECT_EQ(scalar("SELECT ATTType FROM ATTDB WHERE ATTID = 3001"), "integer");
    EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTDB WHERE ATTID = 3001"), "1234");

    ed.AddVendor(9050, name);
    EXPECT_EQ(scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 9050"), name);
    // The value row takes the encoding passed here, 1234, into ATTVALUE.ATTEncoding.
    ed.AddValue(3001, 1234, 5, name);
    EXPECT_EQ(scalar("SELECT ATTValueName FROM ATTVALUE WHERE ATTID = 3001 AND ATTValues = 5"), name);
    EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTVALUE WHERE ATTID = 3001 AND ATTValues = 5"), "1234");
    ed.ChangeVendor(3001, 9050);
    EXPECT_EQ(scalar("SELECT ATTVendor FROM ATTDB WHERE ATTID = 3001"), "9050");
    ed.DeleteValue(3001, 5);
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 3001"), 0);
}

// Group 1701 lists attribute 1700 as a member, and user bob uses it; both rows must go with the
// group, while attribute 6 in each place stays.
TEST_P(DictionaryEditor, DeletingAGroupsAttributeDeletesTheGroupItsRowsAndEveryUseOfIt)
{
    addGroup(1700, "Dialup");
    addGroup(1701, "Other");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (1700, 6, '2', 0, 0)");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (1701, 1700, '', 0, 0)");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (1701, 6, '2', 0, 0)");
    exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('bob', 1700, '', 0, 1)");
    exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('bob', 6, '2', 0, 0)");

    TDictionaryEditor(Hdbc1).DeleteAttribute(1700);
    EXPECT_EQ(count("ATTDB WHERE ATTID = 1700"), 0);
    EXPECT_EQ(count("ATTGRP WHERE GroupID = 1700"), 0);
    EXPECT_EQ(count("ATTGRPDT WHERE GroupID = 1700"), 0);
    EXPECT_EQ(count("ATTGRPDT WHERE ATTID = 1700"), 0);  // the other group's membership row
    EXPECT_EQ(count("ATTUSEDB WHERE ATTID = 1700"), 0);
    // Everything else stays.
    EXPECT_EQ(count("ATTGRP WHERE GroupID = 1701"), 1);
    EXPECT_EQ(count("ATTGRPDT WHERE GroupID = 1701 AND ATTID = 6"), 1);
    EXPECT_EQ(count("ATTUSEDB WHERE ATTID = 6"), 1);
}

TEST_P(DictionaryEditor, DeletingAVendorMovesItsNasClientsToVendorZeroAndRemovesItsAttributesEverywhere)
{
    addVendorWithUse(9001, 3000);
    addVendorWithUse(9002, 3010);
    TDictionaryEditor(Hdbc1).DeleteVendor(9001);
    EXPECT_EQ(count("VENDOR WHERE VendorID = 9001"), 0);
    EXPECT_EQ(scalar("SELECT NASVendorID FROM NAS WHERE NASIPAddress = '10.0.0.1'"), "0");
    EXPECT_EQ(count("ATTDB WHERE ATTVendor = 9001"), 0);
    for (const char* t : {"ATTUSEDB", "ATTGRPDT", "ATTVALUE"})
        EXPECT_EQ(count(QStringLiteral("%1 WHERE ATTID IN (3000, 3001)").arg(t)), 0) << t;
    // The other vendor is untouched.
    EXPECT_EQ(scalar("SELECT NASVendorID FROM NAS WHERE NASIPAddress = '10.0.0.2'"), "9002");
    EXPECT_EQ(count("ATTDB WHERE ATTVendor = 9002"), 2);
    EXPECT_EQ(count("ATTUSEDB WHERE ATTID IN (3010, 3011)"), 2);
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 3010"), 1);
}

TEST_P(DictionaryEditor, TheStandardVendorCannotBeDeleted)
{
    // The snapshot taken before proves the refusal wrote nothing, not even part of the cascade.
    const QString before = snapshot();
    try {
        TDictionaryEditor(Hdbc1).DeleteVendor(0);
        FAIL() << "vendor 0 was deleted";
    } catch (const EDictionaryError& e) {
        EXPECT_EQ(e.message(), "The vendor \"Standard RADIUS\" (0) cannot be deleted: the standard attributes "
                               "and the NAS clients depend on it.");
    }
    EXPECT_EQ(snapshot(), before);
}

// A statement that fails part-way through a cascade undoes the statements
// before it, and the driver's own diagnostic is what the caller gets.
struct CascadeFailure {
    // Shown by SCOPED_TRACE, so a failure names its case.
    const char* name;
    // The table whose deletes the trigger refuses.
    const char* refusingTable;
    std::function<void(TDictionaryEditor&)> run;
};

TEST_P(DictionaryEditor, AFailureInsideACascadeLeavesEverythingAsItWas)
{
    const CascadeFailure cases[] = {
        // ATTDB is the fifth of six statements.
        {"attribute", "ATTDB", [](TDictionaryEditor& ed) { ed.DeleteAttribute(1700); }},
        // ATTGRPDT comes after the vendor, NAS, user and value statements.
        {"vendor", "ATTGRPDT", [](TDictionaryEditor& ed) { ed.DeleteVendor(9001); }},
        {"value", "ATTVALUE", [](TDictionaryEditor& ed) { ed.DeleteValue(3000, 3); }},
    };
    // The rows are seeded once for all three cases; each failed cascade must leave them in place
    // for the next case to find.
    addVendorWithUse(9001, 3000);
    addGroup(1700, "Dialup");
    exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('bob', 1700, '', 0, 1)");
    for (const CascadeFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case creates its trigger, and drops it at the end of the iteration, because a
        // second refuse_delete could not be created.
        refuseDeletesOn(c.refusingTable);
        const QString before = snapshot();
        TDictionaryEditor ed(Hdbc1);
        try {
            c.run(ed);
            ADD_FAILURE() << "the cascade went through";
        } catch (const EDictionaryError& e) {
            EXPECT_TRUE(e.message().contains("delete refused by the test")) << e.what();
        }
        EXPECT_EQ(snapshot(), before);
        // The connection is usable again, with autocommit back on.
        exec(QStringLiteral("DROP TRIGGER refuse_delete%1").arg(driver == TestDriver::SQLite ? "" : " ON " + QString(c.refusingTable)));
        if (driver == TestDriver::PostgreSQL) exec("DROP FUNCTION refuse_delete()");
    }
    // A cascade that succeeds after three failures shows the editor still works on this
    // connection.
    TDictionaryEditor ed(Hdbc1);
    ed.DeleteAttribute(1700);
    EXPECT_EQ(count("ATTUSEDB WHERE ATTID = 1700"), 0);
}
}  // namespace

// The tests above branch on SQLite and PostgreSQL, and the suite is run for both drivers.
QRS_BOTH_DRIVERS(DictionaryEditor);
