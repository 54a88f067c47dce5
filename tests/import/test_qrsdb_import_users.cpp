// qrsdb import-users, run as a real process against both drivers with the
// settings of the authentication service key.
#include "ConfigValues.h"
#include "ImportFixture.h"
#include "StoredForm.h"
#include "TNewReg.h"
#include "ToolRun.h"

namespace {
ToolRun runQrsDb(const QStringList& args, const QByteArray& input = QByteArray())
{
    // The tool inherits this process's environment and receives the given bytes on standard input.
    return ToolRun::of("qrsdb", args, QProcessEnvironment::systemEnvironment(), input);
}

class QrsDbImportUsers : public ImportFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first. Then the key the tool encrypts with, and that the test
        // decrypts with, is written to the authentication service settings.
        ImportFixture::SetUp();
        TNewReg reg(ConfigFamily::AuthService);
        reg.WriteString(ConfigValues::EncryptionPassword.sectionName(), ConfigValues::EncryptionPassword.identName(),
                        Key());
    }
};

TEST_P(QrsDbImportUsers, ImportsBothFormatsWritesTheLogAndFailsWhenALineWasLogged)
{
    const QString users = writeTestFile("users", "alice\tPassword = \"wonder land\"\r\n\tService-Type = Framed-User\r\n"
                                             "bob\tPassword = \"b\"\n\tNo-Such-Thing = 1\n");
    // bob's No-Such-Thing line is logged, so the run exits with 1 even though alice and bob are
    // both imported.
    const ToolRun first = runQrsDb({"import-users", users, "--format", "users", "--dsn", dsn});
    EXPECT_EQ(first.rc, 1) << first.err.toStdString();
    EXPECT_EQ(PlainAttributeValue(valueOf("alice", 2), Key()), "wonder land");
    EXPECT_EQ(valueOf("alice", 6), "2");
    EXPECT_TRUE(userExists("bob"));
    const QByteArray logged =
        "Error occured during conversion, No-Such-Thing was not valid.\nUNIX file contained bad Attribute Name.\n";
    EXPECT_EQ(conversionLog(), logged);
    // The logged lines are also written to standard error.
    EXPECT_TRUE(first.err.contains(QString::fromUtf8(logged))) << first.err.toStdString();

    // The data source of the settings; the log holds only this import's lines.
    {
        // The next run passes no --dsn, so the tool takes its data source from these settings.
        TNewReg reg(ConfigFamily::AuthService);
        for (const ConfigValue* v : {&ConfigValues::RADIUSDS, &ConfigValues::NameDS})
            reg.WriteString(v->sectionName(), v->identName(), dsn);
    }
    const QString comma = writeTestFile("users.csv", "\xEF\xBB\xBF# comment\ncarl,pw\ndora,,1,RANDOM");
    // Only a newline is fed to standard input for --password-stdin.
    const ToolRun second = runQrsDb({"import-users", comma, "--format", "csv", "--password-stdin"}, "\n");
    EXPECT_EQ(second.rc, 0) << second.err.toStdString();
    EXPECT_EQ(PlainAttributeValue(valueOf("carl", 2), Key()), "pw");
    EXPECT_EQ(PlainAttributeValue(valueOf("dora", 76), Key()).size(), 16);
    // The earlier run's log is replaced by an empty one.
    EXPECT_EQ(conversionLog(), QByteArray());

    // Usage errors exit with 2: no file, no --format, an unknown format, or --password given on
    // the command line. A file that cannot be read, or a source that cannot be reached, exits with
    // 1.
    EXPECT_EQ(runQrsDb({"import-users"}).rc, 2);
    EXPECT_EQ(runQrsDb({"import-users", comma}).rc, 2);
    EXPECT_EQ(runQrsDb({"import-users", comma, "--format", "ldif"}).rc, 2);
    EXPECT_EQ(runQrsDb({"import-users", comma, "--format", "csv", "--password", "x"}).rc, 2);
    const ToolRun missing = runQrsDb({"import-users", TestEnv::workDir() + "/none", "--format", "csv"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.startsWith("qrsdb: cannot read ")) << missing.err.toStdString();
    const ToolRun unreachable = runQrsDb({"import-users", comma, "--format", "csv", "--dsn", "NoSuchSource"});
    EXPECT_EQ(unreachable.rc, 1);
    EXPECT_TRUE(unreachable.err.startsWith("qrsdb: cannot connect to the RADIUS database: ")) << unreachable.err.toStdString();
}
}  // namespace

QRS_BOTH_DRIVERS(QrsDbImportUsers);
