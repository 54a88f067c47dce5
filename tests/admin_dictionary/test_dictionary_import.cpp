// Import of dictionary files in the common text format, on both drivers:
// what is added, what is skipped and why, a second run, include loops, faulty
// lines, and a failure that adds nothing.
#include "DictionaryFixture.h"
#include "TDictionaryImport.h"
#include "TDictionaryParser.h"

#include <QFile>

namespace {
using DictionaryImport = DictionaryFixture;

// A dictionary file of the test's own in the work folder; its path.
QString writeDictionary(const QString& name, const QByteArray& text)
{
    // EXPECT rather than ASSERT: gtest's ASSERT macros only work in functions returning void.
    const QString file = TestEnv::workDir() + "/" + name;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return file;
}

TEST_P(DictionaryImport, AddsVendorsAttributesAndValuesOnceAndReportsWhatItSkipped)
{
    // Added attributes take ids after the seed's highest, in file order: b + 1 to b + 4.
    const int b = highestAttId();
    TDictionaryImport import(Hdbc1);
    ASSERT_TRUE(import.Run(dataFile("main.dict"))) << import.Report().Failure.toStdString();
    const QString skipped =
        "Skipped main.dict line 9: ATTRIBUTE Acme-V6-Prefix 3 ipv6prefix\n"
        "    type \"ipv6prefix\" has no counterpart in this database\n"
        "Skipped main.dict line 12: VALUE Acme-V6-Prefix Any 0\n"
        "    its attribute Acme-V6-Prefix was skipped";
    EXPECT_EQ(import.Report().Text(),
              QStringLiteral("Added 2 vendors, 4 attributes and 4 values; 0 already present; 2 lines skipped (0 errors).\n"
                             "Added vendor 9001 \"Acme\"\n"
                             "Added vendor 9002 \"Bolt\"\n"
                             "Added attribute %1 \"Acme-Mode\" (vendor 9001, encoding 1, integer)\n"
                             "Added attribute %2 \"Acme-Banner\" (vendor 9001, encoding 2, string)\n"
                             "Added attribute %3 \"Bolt-Gateway\" (vendor 9002, encoding 1, ipaddr)\n"
                             "Added attribute %4 \"Bolt-Speed\" (vendor 9002, encoding 2, integer)\n"
                             "Added value 0 \"Off\" of \"Acme-Mode\"\n"
                             "Added value 1 \"On\" of \"Acme-Mode\"\n"
                             "Added value 10 \"Slow\" of \"Bolt-Speed\"\n"
                             "Added value 100 \"Fast\" of \"Bolt-Speed\"\n")
                      .arg(b + 1)
                      .arg(b + 2)
                      .arg(b + 3)
                      .arg(b + 4) +
                  skipped);
    EXPECT_FALSE(import.Report().HasErrors());
    // The rows as the rest of the console reads them.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTName FROM ATTDB WHERE ATTID = %1 AND ATTVendor = 9002 AND "
                                    "ATTEncoding = 2 AND ATTType = 'integer'")
                         .arg(b + 4)),
              "Bolt-Speed");
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTValueName FROM ATTVALUE WHERE ATTID = %1 AND ATTValues = 100 AND "
                                    "ATTEncoding = 2")
                         .arg(b + 4)),
              "Fast");
    EXPECT_EQ(scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 9001"), "Acme");

    // A second run of the same file must add nothing: the 2 vendors, 4 attributes and 4 values
    // count as 10 already present, and the same 2 lines are skipped again.
    const QString before = snapshot();
    ASSERT_TRUE(import.Run(dataFile("main.dict")));
    EXPECT_EQ(import.Report().Text(),
              "Added 0 vendors, 0 attributes and 0 values; 10 already present; 2 lines skipped (0 errors).\n" +
                  skipped);
    EXPECT_EQ(snapshot(), before);
}

// Matching is by name in any letter case; the existing name of attribute 6 is read from the
// database so the expected texts use its stored spelling.
TEST_P(DictionaryImport, AttributesAlreadyThereInAnotherLetterCaseAreNotAddedAgain)
{
    // The seed holds USER-NAME and SERVICE-TYPE with its named values.
    const QString file = writeDictionary("standard.dict", "ATTRIBUTE User-Name 1 string\n"
                                                          "ATTRIBUTE Service-Type 6 integer\n"
                                                          "VALUE Service-Type Login-User 1\n"
                                                          "VALUE Service-Type Callback-Everything 77\n"
                                                          "VALUE Service-Type Something-Else 2\n");
    const int b = highestAttId();
    TDictionaryImport import(Hdbc1);
    ASSERT_TRUE(import.Run(file));
    const QString serviceType = scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 6");
    // Only value 77 is new: User-Name, Service-Type and value 1 make the 3 already present, and
    // value 2 is skipped.
    EXPECT_EQ(import.Report().Added,
              QStringList{QStringLiteral("Added value 77 \"Callback-Everything\" of \"%1\"").arg(serviceType)});
    EXPECT_EQ(import.Report().Present, 3);
    // A number already named otherwise keeps its name; that is no fault of the file.
    ASSERT_EQ(import.Report().Skipped.size(), 1);
    EXPECT_EQ(import.Report().Skipped[0].reason, "value 2 of " + serviceType + " is already named Framed-User");
    EXPECT_FALSE(import.Report().HasErrors());
    // The highest id is unchanged because no attribute was added.
    EXPECT_EQ(highestAttId(), b);
}

TEST_P(DictionaryImport, VendorsKeepTheLayoutOfTheirAttributes)
{
    // Telrad as an earlier import left it: with the plain layout.
    exec("INSERT INTO VENDOR (VendorID, VendorName) VALUES (5323, 'Telrad')");
    // Vendor lines with no format get "1,1"; 3,1 and 2,1,c are refused, and Plain-Big at 300 does
    // not fit Plain's 1-byte type field, whose highest number is 255.
    const QString file = writeDictionary("layouts.dict", "VENDOR Lucent 4846 format=2,1\n"
                                                         "VENDOR USR 429 format=4,0\n"
                                                         "VENDOR Starent 8164 format=2,2\n"
                                                         "VENDOR WiMAX 24757 format=1,1,c\n"
                                                         "VENDOR Telrad 5323 format=1,1,c\n"
                                                         "VENDOR Plain 9301\n"
                                                         "VENDOR Odd 9302 format=3,1\n"
                                                         "VENDOR Wrapped 9303 format=2,1,c\n"
                                                         "BEGIN-VENDOR Lucent\n"
                                                         "ATTRIBUTE Lucent-ATM-Circuit-Name 262 string\n"
                                                         "END-VENDOR Lucent\n"
                                                         "ATTRIBUTE USR-Last-Number-Dialed-In-DNIS 0x00E8 string USR\n"
                                                         "ATTRIBUTE Plain-Big 300 string Plain\n");
    TDictionaryImport import(Hdbc1);
    ASSERT_TRUE(import.Run(file)) << import.Report().Failure.toStdString();
    const struct {
        int vendor;
        const char* layout;
    } layouts[] = {{4846, "2,1"}, {429, "4,0"}, {8164, "2,2"}, {24757, "1,1,c"}, {5323, "1,1,c"}, {9301, "1,1"}};
    for (const auto& l : layouts)
        EXPECT_EQ(scalar(QStringLiteral("SELECT VendorFormat FROM VENDOR WHERE VendorID = %1").arg(l.vendor)), l.layout)
            << l.vendor;
    EXPECT_EQ(count("VENDOR WHERE VendorID IN (9302, 9303)"), 0) << "a layout not understood is not guessed";
    EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTDB WHERE ATTName = 'Lucent-ATM-Circuit-Name' AND ATTVendor = 4846"),
              "262");
    // The attribute number may be hex: 0x00E8 is stored as 232.
    EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTDB WHERE ATTName = 'USR-Last-Number-Dialed-In-DNIS'"), "232");
    EXPECT_EQ(count("ATTDB WHERE ATTName = 'Plain-Big'"), 0);
    const QStringList added = import.Report().Added;
    EXPECT_TRUE(added.contains("Added vendor 4846 \"Lucent\" (format=2,1)")) << added.join('\n').toStdString();
    EXPECT_TRUE(added.contains("Added vendor 9301 \"Plain\"")) << added.join('\n').toStdString();
    EXPECT_TRUE(added.contains("Changed the layout of vendor 5323 \"Telrad\" to format=1,1,c"))
        << added.join('\n').toStdString();
    QStringList reasons;
    for (const TDictProblem& p : import.Report().Skipped) reasons << p.reason;
    EXPECT_EQ(reasons,
              QStringList({"error: \"format=3,1\" is no layout this database knows (format=t,l with t 1, 2 or 4 and "
                           "l 0, 1 or 2; 1,1,c)",
                           "error: \"format=2,1,c\" is no layout this database knows (format=t,l with t 1, 2 or 4 "
                           "and l 0, 1 or 2; 1,1,c)",
                           "error: attribute number 300 does not fit the 1-byte type field of vendor \"Plain\" "
                           "(format=1,1)"}));

    // snapshot does not compare VendorFormat, so the count of vendors not on "1,1" is appended to
    // catch a layout changed on the second run.
    const QString before = snapshot() + scalar("SELECT COUNT(*) FROM VENDOR WHERE VendorFormat <> '1,1'");
    ASSERT_TRUE(import.Run(file));
    EXPECT_TRUE(import.Report().Added.isEmpty()) << import.Report().Added.join('\n').toStdString();
    EXPECT_EQ(snapshot() + scalar("SELECT COUNT(*) FROM VENDOR WHERE VendorFormat <> '1,1'"), before);
}

// loop_a.dict includes loop_b.dict, which includes loop_a.dict again; the second include is
// skipped as one error and reading goes on.
TEST_P(DictionaryImport, AnIncludeLoopIsReportedOnceAndNotFollowed)
{
    const int b = highestAttId();
    TDictionaryImport import(Hdbc1);
    ASSERT_TRUE(import.Run(dataFile("loop_a.dict")));
    // Loop-B takes b + 1, so the attribute of the included file is numbered before Loop-A; the
    // summary uses singular words for counts of 1.
    EXPECT_EQ(import.Report().Text(),
              QStringLiteral("Added 1 vendor, 2 attributes and 0 values; 0 already present; 1 line skipped (1 error).\n"
                             "Added vendor 9100 \"Loop\"\n"
                             "Added attribute %1 \"Loop-B\" (vendor 9100, encoding 2, string)\n"
                             "Added attribute %2 \"Loop-A\" (vendor 9100, encoding 1, integer)\n"
                             "Skipped loop_b.dict line 2: $INCLUDE loop_a.dict\n"
                             "    error: include loop: \"loop_a.dict\" is already being read")
                  .arg(b + 1)
                  .arg(b + 2));
    EXPECT_TRUE(import.Report().HasErrors());
}

// Every fault is an error, so all 8 skipped lines count as errors while the vendor and one
// attribute are still added.
TEST_P(DictionaryImport, FaultyLinesAreSkippedWithTheirReasonAndTheRestIsAdded)
{
    const int b = highestAttId();
    TDictionaryImport import(Hdbc1);
    ASSERT_TRUE(import.Run(dataFile("faults.dict")));
    EXPECT_EQ(import.Report().Text(),
              QStringLiteral(
                  "Added 1 vendor, 1 attribute and 0 values; 0 already present; 8 lines skipped (8 errors).\n"
                  "Added vendor 9200 \"Faulty\"\n"
                  "Added attribute %1 \"Faulty-Four\" (vendor 9200, encoding 4, date)\n"
                  "Skipped faults.dict line 2: FLAGS internal\n"
                  "    error: unknown keyword \"FLAGS\"\n"
                  "Skipped faults.dict line 3: ATTRIBUTE Faulty-One 1\n"
                  "    error: expected ATTRIBUTE name number type [vendor] [flags]\n"
                  "Skipped faults.dict line 4: ATTRIBUTE Faulty-Two two integer Faulty\n"
                  "    error: attribute number \"two\" is not a whole number\n"
                  "Skipped faults.dict line 5: ATTRIBUTE Faulty-Three 3 integer Nobody has_tag\n"
                  "    error: unknown vendor \"Nobody\"\n"
                  "Skipped faults.dict line 6: VALUE Faulty-Nothing Zero 0\n"
                  "    error: unknown attribute \"Faulty-Nothing\"\n"
                  "Skipped faults.dict line 7: $INCLUDE missing.dict\n"
                  "    error: cannot read \"missing.dict\": No such file or directory\n"
                  "Skipped faults.dict line 10: END-VENDOR Other\n"
                  "    error: the open block is BEGIN-VENDOR Faulty\n"
                  "Skipped faults.dict line 11: VENDOR Huge 70000\n"
                  "    error: vendor number 70000 is above 32767, the highest this database holds")
                  .arg(b + 1));
    // A window shows the first lines of each kind and counts the rest.
    EXPECT_EQ(import.Report().Text(1),
              "Added 1 vendor, 1 attribute and 0 values; 0 already present; 8 lines skipped (8 errors).\n"
              "Added vendor 9200 \"Faulty\"\n"
              "... and 1 more added\n"
              "Skipped faults.dict line 2: FLAGS internal\n"
              "    error: unknown keyword \"FLAGS\"\n"
              "... and 7 more skipped");
}

// An insert refused on ATTVALUE makes the whole run fail: no rows from the same file remain, Added
// is empty and the report opens with "Nothing was added: ".
TEST_P(DictionaryImport, AFailedWriteAddsNothingAndSaysWhy)
{
    if (driver == TestDriver::SQLite)
        exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON ATTVALUE BEGIN SELECT RAISE(ABORT, 'insert refused by "
             "the test'); END");
    else {
        exec("CREATE FUNCTION refuse_insert() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'insert refused by the "
             "test'; END $$ LANGUAGE plpgsql");
        exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON ATTVALUE FOR EACH ROW EXECUTE FUNCTION refuse_insert()");
    }
    const QString before = snapshot();
    TDictionaryImport import(Hdbc1);
    EXPECT_FALSE(import.Run(dataFile("main.dict")));
    EXPECT_TRUE(import.Report().Failure.contains("insert refused by the test")) << import.Report().Failure.toStdString();
    EXPECT_TRUE(import.Report().HasErrors());
    EXPECT_TRUE(import.Report().Added.isEmpty());
    EXPECT_TRUE(import.Report().Text().startsWith("Nothing was added: "));
    EXPECT_EQ(snapshot(), before);

    // A file that cannot be read fails with its own message.
    EXPECT_FALSE(import.Run(dataFile("no-such.dict")));
    EXPECT_TRUE(import.Report().Failure.startsWith("Cannot read the dictionary file")) << import.Report().Failure.toStdString();
}

// A type word as a dictionary file writes it, and the database type it should map to, empty for
// none.
struct TypeCase {
    const char* file;
    const char* database;
};
class DictionaryTypes : public ::testing::TestWithParam<TypeCase> {};
// DatabaseType maps file types onto string, integer, ipaddr and date; case and a length suffix do
// not matter ("OCTETS", "octets[16]"), and a type with no counterpart gives an empty string.
TEST_P(DictionaryTypes, MapOntoTheFourOfThisDatabase)
{
    EXPECT_EQ(TDictionaryParser::DatabaseType(GetParam().file), QString(GetParam().database)) << GetParam().file;
}
// The last four cases have no counterpart, including a bare "[]".
INSTANTIATE_TEST_SUITE_P(Cases, DictionaryTypes,
                         ::testing::Values(TypeCase{"string", "string"}, TypeCase{"OCTETS", "string"},
                                           TypeCase{"octets[16]", "string"}, TypeCase{"text", "string"},
                                           TypeCase{"integer", "integer"}, TypeCase{"byte", "integer"},
                                           TypeCase{"short", "integer"}, TypeCase{"signed", "integer"},
                                           TypeCase{"enum", "integer"}, TypeCase{"ipaddr", "ipaddr"},
                                           TypeCase{"date", "date"}, TypeCase{"ipv6addr", ""},
                                           TypeCase{"integer64", ""}, TypeCase{"tlv", ""}, TypeCase{"[]", ""}));
}  // namespace

QRS_BOTH_DRIVERS(DictionaryImport);
