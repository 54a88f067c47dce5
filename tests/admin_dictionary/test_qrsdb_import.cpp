// qrsdb import-dictionary, run as a real process against both drivers.
#include "ConfigValues.h"
#include "DictionaryFixture.h"
#include "TNewReg.h"
#include "ToolRun.h"


namespace {
ToolRun qrsdb(const QStringList& args) { return ToolRun::of("qrsdb", args); }

using QrsDbImport = DictionaryFixture;

// Runs the real qrsdb process several times in a fixed order. The second import expects everything
// from the first one to be there already, so the steps cannot be reordered.
TEST_P(QrsDbImport, PrintsTheReportAndFailsOnlyWhenALineWasSkippedForAnError)
{
    // Read before the import so that the new attribute's number can be predicted: with b as the
    // highest number beforehand, "Bolt-Speed" is expected to be reported as b + 4.
    const int b = highestAttId();
    const ToolRun first = qrsdb({"import-dictionary", dataFile("main.dict"), "--dsn", dsn});
    EXPECT_EQ(first.rc, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("Added 2 vendors, 4 attributes and 4 values; 0 already present; 2 lines skipped "
                                     "(0 errors).\n"))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Added attribute %1 \"Bolt-Speed\"").arg(b + 4)));
    EXPECT_EQ(count("ATTDB WHERE ATTVendor IN (9001, 9002)"), 4);

    // The data source of the settings when none is named; nothing more to add.
    {
        // The registry writer lives in its own block, so it is out of scope before the second run.
        // That run passes no --dsn and depends on this setting.
        TNewReg reg(ConfigFamily::AuthService);
        reg.WriteString(ConfigValues::RADIUSDS.sectionName(), ConfigValues::RADIUSDS.identName(), dsn);
    }
    const ToolRun second = qrsdb({"import-dictionary", dataFile("main.dict")});
    EXPECT_EQ(second.rc, 0) << second.err.toStdString();
    // 10 is the sum of the first run's 2 vendors, 4 attributes and 4 values.
    EXPECT_TRUE(second.out.startsWith("Added 0 vendors, 0 attributes and 0 values; 10 already present;"))
        << second.out.toStdString();

    const ToolRun faults = qrsdb({"import-dictionary", dataFile("faults.dict"), "--dsn", dsn});
    // An unknown keyword skips a line as an error, and that alone makes the exit code 1.
    EXPECT_EQ(faults.rc, 1);
    EXPECT_TRUE(faults.out.contains("error: unknown keyword \"FLAGS\"")) << faults.out.toStdString();

    const ToolRun missing = qrsdb({"import-dictionary", dataFile("no-such.dict"), "--dsn", dsn});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.startsWith("Nothing was added: Cannot read the dictionary file")) << missing.err.toStdString();

    // Exit code 2 covers a missing file argument and the --user option.
    EXPECT_EQ(qrsdb({"import-dictionary"}).rc, 2);
    EXPECT_EQ(qrsdb({"import-dictionary", dataFile("main.dict"), "--user", "x"}).rc, 2);
}
}  // namespace

QRS_BOTH_DRIVERS(QrsDbImport);
