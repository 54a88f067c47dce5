// Composed statements: the texts the services and the stored configuration
// expect, and values that are stored exactly as given and cannot change the
// statement, on both drivers.
#include "OdbcProbe.h"
#include "RadiusSchema.h"
#include "SchemaInstaller.h"
#include "SqlText.h"
#include "SchemaTestSupport.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace RadiusSchema;

// Runs each input through both quoting helpers. quote() wraps text in single quotes and doubles
// any single quote inside, so "O'Brien" becomes 'O''Brien'. identifier() leaves plain names bare,
// including dotted ones like public.logoname. It double-quotes names with blanks or quotes, names
// that start with a digit ("1abc") or end with a dot ("a."), and doubles any embedded double
// quote. Backslashes are kept as they are, and a NUL character is dropped by both: "nul", NUL, "x"
// gives 'nulx' and "nulx" in double quotes.
TEST(SqlText, QuotesAndIdentifiers)
{
    // Each case holds the input, the text quote() must return and the text identifier() must
    // return.
    struct Case {
        QString in, quoted, ident;
    };
    // The empty input still gives a pair of quotes of each kind, so a value or name never vanishes
    // from a statement. The DROP TABLE case shows the injected double quote doubled and the whole
    // text kept inside one identifier.
    const Case cases[] = {
        {"LOGONAME", "'LOGONAME'", "LOGONAME"},
        {"O'Brien", "'O''Brien'", "\"O'Brien\""},
        {"''", "''''''", "\"''\""},
        {"", "''", "\"\""},
        {"a\\b", "'a\\b'", "\"a\\b\""},
        {"public.logoname", "'public.logoname'", "public.logoname"},
        {"Logon Names", "'Logon Names'", "\"Logon Names\""},
        {"x\"; DROP TABLE NAS; --", "'x\"; DROP TABLE NAS; --'", "\"x\"\"; DROP TABLE NAS; --\""},
        {"1abc", "'1abc'", "\"1abc\""},
        {"a.", "'a.'", "\"a.\""},
        {QString("nul") + QChar(0) + "x", "'nulx'", "\"nulx\""},
    };
    for (const Case& c : cases) {
        // Names the failing input in the report, since the cases share one loop.
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(SqlText::quote(c.in), c.quoted);
        EXPECT_EQ(SqlText::identifier(c.in), c.ident);
    }
}

// Composed statements keep the texts the console has always sent (blanks and
// letter case included); values go in quoted.
TEST(RadiusStatements, ComposedTexts)
{
    // Pairs what a composer returns with the exact text it must equal.
    struct Case {
        QString built, expected;
    };
    // The expected texts keep doubled blanks ("U.LOGONNAME,  A.ATTName"), mixed case ("Select",
    // "Order By") and odd spacing ("'ann' )") byte for byte. The fields argument such as ",
    // NameDescription" lands right after the key column. logonNameInsert with true also writes the
    // name into NameDescription. pickerFilterClause(false, {}) gives an empty clause. Each Log
    // kind picks its own table (Request: REQLOG, Challenge: CHALLOG2, Accept: ACCLOG, Error:
    // ERRUSE2). Error counts use RTime where Accept uses TimeSent.
    const Case cases[] = {
        {logonNameSelectAll("LOGONNAME", ", NameDescription", "LOGONAME"),
         "SELECT LOGONNAME, NameDescription FROM LOGONAME ORDER BY LOGONNAME"},
        {logonNameSelectAll("LOGONNAME", "", "LOGONAME"), "SELECT LOGONNAME FROM LOGONAME ORDER BY LOGONNAME"},
        {logonNameSelectOne("LOGONNAME", ", namedescription", "LOGONAME", "O'Neil"),
         "SELECT LOGONNAME, namedescription FROM LOGONAME WHERE LOGONNAME = 'O''Neil'"},
        {logonNameSelectByLetter("LOGONNAME", "", "LOGONAME", 'B'),
         "Select LOGONNAME FROM LOGONAME WHERE LOGONNAME LIKE 'B%' ORDER BY LOGONNAME"},
        {logonNameInsert("LOGONNAME", "LOGONAME", "ann", true),
         "INSERT INTO LOGONAME(LOGONNAME, NameDescription) VALUES ('ann', 'ann')"},
        {logonNameInsert("LOGONNAME", "LOGONAME", "ann", false), "INSERT INTO LOGONAME(LOGONNAME) VALUES ('ann')"},
        {logonNameImportInsert("LOGONNAME", "LOGONAME", "ann"), "INSERT INTO LOGONAME (LOGONNAME) VALUES ('ann' )"},
        {userAttributeInsert("ann", 2, "ABCD", 1, 1),
         "INSERT INTO ATTUSEDB(LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('ann', 2, 'ABCD', 1, 1)"},
        {userAttributeOrderProbe("ann", 2, 0),
         "SELECT AttOrder FROM ATTUSEDB WHERE LOGONNAME = 'ann' AND ATTID = 2 AND AttOrder = 0"},
        {userAttributesDelete("ann"), "DELETE FROM ATTUSEDB WHERE LOGONNAME = 'ann'"},
        {userAttributeValueSelect("ann", 49), "SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = 'ann' AND ATTID = 49"},
        {tokenRowInsert("ann", 76, "K"),
         "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, AttRequired) VALUES ('ann', 76, 'K', 0, 1)"},
        {tokenRowUpdate("ann", 49, "3"), "UPDATE ATTUSEDB SET ATTValue = '3' WHERE LOGONNAME = 'ann' AND ATTID = 49"},
        {userAttributeGridOrderedBy("U.AttOrder"),
         "SELECT U.LOGONNAME,  A.ATTName, U.ATTValue, U.AttOrder, U.ATTRequired FROM ATTUSEDB U INNER JOIN ATTDB A "
         "ON U.ATTID = A.ATTID WHERE U.LOGONNAME = (?) ORDER BY U.AttOrder"},
        {userAttributeGridOrderedBy("A.ATTName"), UserAttributeGrid},
        {groupAttributeOrderProbe(7, 2, 1),
         "SELECT AttOrder FROM AttGRPDT WHERE GroupID = 7 AND ATTID = 2 AND AttOrder = 1"},
        {groupAttributeInsert(7, 2, "v", 0, 1),
         "INSERT INTO ATTGRPDT(GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (7, 2, 'v', 0, 1)"},
        {groupInsert(201, "Dial"), "INSERT INTO ATTGRP (GroupID, GroupName) VALUES (201,'Dial')"},
        {groupAttributeDictionaryInsert(201, "Dial"),
         "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName,ATTType) VALUES (201,1201, 1609, 'Dial', "
         "'integer')"},
        {attributeInsert(150, 77, "NEW"),
         "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName, ATTType) VALUES (150, 77, 0, 'NEW', 'integer')"},
        {dictionaryGridOrderedBy("A.ATTID"), DictionaryGrid},
        {dictionaryGridOrderedBy("V.VendorName"),
         "SELECT ALL A.ATTID,  A.ATTEncoding, A.ATTName,  A.ATTType,  V.VendorName FROM ATTDB A INNER JOIN VENDOR V "
         "ON A.ATTVendor = V.VendorID ORDER BY V.VendorName"},
        {valueInsert(6, 6, 12, "Odd"),
         "INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 12, 'Odd' )"},
        {valueDelete(6, 12), "DELETE FROM ATTVALUE WHERE ATTID = 6 AND ATTValues = 12"},
        {vendorInsert(9, "Acme"), "INSERT INTO VENDOR (VendorID, VendorName) VALUES (9, 'Acme' )"},
        {nasInsert("10.1.1.1", "edge", DefaultNasSecret),
         "INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.1.1.1', 'edge', "
         "'ReplaceNow', 0, 'Standard RADIUS')"},
        {nasVendorUpdate(9, "10.1.1.1"), "UPDATE NAS SET NASVendorID = 9 WHERE NASIPAddress = '10.1.1.1'"},
        {nasGridOrderedBy("N.NASIPAddress"), NasGrid},
        {pickerFilterClause(true, {9}), "WHERE A.ATTName NOT LIKE 'Ascend%' AND V.VendorID <> 9"},
        {pickerFilterClause(false, {}), ""},
        {logGridOrderedBy(Log::Request, "IPAddr"), "SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG Order By IPAddr"},
        {logEmpty(Log::Challenge), "DELETE FROM CHALLOG2 Where RequestID > 0"},
        {logCount(Log::Accept), "SELECT COUNT (RequestID) FROM ACCLOG WHERE TimeSent > ? And TimeSent < ?"},
        {logCount(Log::Error), "SELECT COUNT (RequestID) FROM ERRUSE2 WHERE RTime > ? And RTime < ?"},
    };
    // Compares as std::string so a mismatch prints both statements as readable text.
    for (const Case& c : cases) EXPECT_EQ(c.built.toStdString(), c.expected.toStdString());
}

// Parameterised by database driver; instantiated for SQLite and PostgreSQL at the end of the file.
class Quoting : public ::testing::TestWithParam<TestDriver> {};

// Texts a user, a users file or the registry can bring in.
static const QStringList kHostile = {
    "O'Brien'); DROP TABLE NAS;--",
    "x' OR '1'='1",
    "what?",
    "two ? marks ?",
    "back\\slash",
    "trailing\\",
    "\\'",
    "{fn UCASE('x')}",
    "{d '2020-01-01'}",
    "100% _under",
    "$1 and $$dollar$$",
    "semi;colon -- and /* comment */",
    "'",
    "Zürich ✓",
};

// Writes each hostile text through the composed INSERT and UPDATE statements and reads it back
// unchanged. Row counts then show that no text added, removed or dropped anything.
TEST_P(Quoting, ValuesAreStoredExactlyAndCannotChangeTheStatement)
{
    // Each test asks for its own named data source with the schema installed.
    const QString dsn = installedDsn(GetParam(), "QUOTING");

    for (int i = 0; i < kHostile.size(); ++i) {
        const QString t = kHostile[i];
        SCOPED_TRACE(t.toStdString());
        // The index prefix keeps every user name distinct. For i = 1 it gives "1:x' OR '1'='1",
        // the name deleted at the end.
        const QString user = QString::number(i) + ":" + t;
        const QString addr = "10.9.0." + QString::number(i);

        TestEnv::exec(dsn, logonNameInsert("LOGONNAME", "LOGONAME", user, true));
        EXPECT_EQ(TestEnv::scalar(dsn, logonNameSelectOne("LOGONNAME", ", NameDescription", "LOGONAME", user)), user);

        // One attribute row per user, so ATTUSEDB ends with exactly one row per text.
        TestEnv::exec(dsn, userAttributeInsert(user, TokenKeyAttribute, t, 0, 1));
        EXPECT_EQ(TestEnv::scalar(dsn, userAttributeValueSelect(user, TokenKeyAttribute)), t);
        // Doubling the text checks the UPDATE path too. For "'" the stored value must become "''",
        // not a broken string.
        TestEnv::exec(dsn, tokenRowUpdate(user, TokenKeyAttribute, t + t));
        EXPECT_EQ(TestEnv::scalar(dsn, userAttributeValueSelect(user, TokenKeyAttribute)), t + t);

        // The text is used as both the NAS name and its secret; the secret is what gets read back.
        TestEnv::exec(dsn, nasInsert(addr, t, t));
        EXPECT_EQ(TestEnv::scalar(dsn, "SELECT Secret FROM NAS WHERE NASIPAddress = " + SqlText::quote(addr)), t);

        // Group IDs 300 to 313 keep each group row unique.
        TestEnv::exec(dsn, groupInsert(300 + i, t));
        EXPECT_EQ(TestEnv::scalar(dsn, "SELECT GroupName FROM ATTGRP WHERE GroupID = " + QString::number(300 + i)),
                  t);
    }
    // A text that closed its quote and ran its own statement would change these counts or drop the
    // tables, making the SELECT fail.
    const QString n = QString::number(kHostile.size());
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM NAS"), n);
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM ATTUSEDB"), n);

    // Deleting the user whose name reads like a condition removes that user's row only.
    TestEnv::exec(dsn, userAttributesDelete("1:x' OR '1'='1"));
    // If the name had been read as a condition, every row would have gone and the count would be 0
    // rather than 13.
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM ATTUSEDB"), QString::number(kHostile.size() - 1));
}

// A quoted "?" must stay text when the same statement has bound parameters
// (the driver scans the statement for markers).
TEST_P(Quoting, QuestionMarksInsideTextBesideBoundParameters)
{
    // Uses the probe directly, because these statements mix quoted text with "?" markers bound
    // through it.
    const QString dsn = installedDsn(GetParam(), "MARKERS");
    OdbcProbe probe("DSN=" + dsn);
    for (int i = 0; i < kHostile.size(); ++i) {
        const QString t = kHostile[i];
        SCOPED_TRACE(t.toStdString());
        const QString addr = "10.8.0." + QString::number(i);
        // Two markers are bound, the address and the secret. Quoted texts such as "two ? marks ?"
        // sit between them and must not be counted as further markers.
        probe.exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES (?, " +
                       SqlText::quote(t) + ", ?, 0, 'Standard RADIUS')",
                   {addr, t});
        // Filters by the quoted secret and the bound address together. Exactly one row with the
        // text as NASName must come back.
        EXPECT_EQ(probe.values("SELECT NASName FROM NAS WHERE Secret = " + SqlText::quote(t) +
                                   " AND NASIPAddress = ?",
                               {addr}),
                  QStringList({t}));
    }
}

// Table and column names come from the registry: the usual ones keep working
// on both drivers, whatever the letter case the driver reports, and a name
// with SQL in it can only fail to name a table.
TEST_P(Quoting, RegistryNamesNameObjectsOnly)
{
    const QString dsn = installedDsn(GetParam(), "NAMES");
    // A row in the usual table, with its name also in NameDescription.
    TestEnv::exec(dsn, logonNameInsert("LOGONNAME", "LOGONAME", "carol", true));
    // A table whose table and column names need double quotes.
    TestEnv::exec(dsn, "CREATE TABLE \"Logon Names\" (\"User Name\" VARCHAR(255))");
    TestEnv::exec(dsn, logonNameInsert("User Name", "Logon Names", "dave", false));

    EXPECT_EQ(TestEnv::scalar(dsn, logonNameSelectAll("LOGONNAME", ", NameDescription", "LOGONAME")), "carol");
    // Plain names stay unquoted, so each database folds their case itself, and the lower-case
    // spelling reaches the same table.
    EXPECT_EQ(TestEnv::scalar(dsn, logonNameSelectAll("logonname", ", namedescription", "logoname")), "carol");
    // Names with blanks are double-quoted by identifier() and so find the table created above.
    EXPECT_EQ(TestEnv::scalar(dsn, logonNameSelectAll("User Name", "", "Logon Names")), "dave");

    OdbcProbe probe("DSN=" + dsn);
    // The whole table name, semicolon included, is quoted as one name, so the only result is an
    // error for an unknown table.
    EXPECT_THROW(probe.values(logonNameSelectAll("LOGONNAME", "", "LOGONAME; DROP TABLE NAS")), std::runtime_error);
    // PostgreSQL finds no such column; SQLite reads an unknown quoted name as text.
    // Either way the statement stays one SELECT.
    try {
        probe.values(logonNameSelectAll("LOGONNAME", ", x FROM NAS; DROP TABLE NAS; --", "LOGONAME"));
    } catch (const std::runtime_error&) {
    }
    // NAS must still exist and still be empty. If it had been dropped, this SELECT would throw and
    // fail the test.
    EXPECT_EQ(probe.values("SELECT COUNT(*) FROM NAS"), QStringList({"0"}));
}

// The name function gives each instantiation a readable driver suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Drivers, Quoting, ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
