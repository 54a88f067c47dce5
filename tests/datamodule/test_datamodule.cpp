// The data module reads the data source settings, finds the logon-name table's
// description column on the logon-name source and leaves the shared connection
// on the RADIUS source, unconnected.
#include "ConfigValues.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "TNewReg.h"
#include "TRadOEDM.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {
// Writes one value into the "ODBC" section of the authentication service's settings; TRadOEDM
// reads these in its constructor, so each case calls this before building the module.
void setOdbc(const char* ident, const QString& value)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString("ODBC", ident, value);
}

// Every case starts from a machine without the service key.
class DataModuleTest : public ::testing::Test {
protected:
    // Deleting the whole service key makes every case start from the defaults, and keeps values
    // written by one case, such as RADIUSDSPassword, from reaching the next.
    void SetUp() override
    {
        Registry().deleteKey(RegRoot::LocalMachine, QString::fromLatin1(ConfigValues::kAuthServiceKey));
    }
};

// One USERLIST layout and the NameDescCol each driver should yield; an expected value that names a
// column begins with ", ", and the value is empty when the table has no description column.
struct DescCase {
    const char* name;
    const char* createSql;
    const char* sqliteExpected;
    const char* pgExpected;  // PostgreSQL folds unquoted names to lower case
};

// Combines the fresh-key fixture with a (driver, layout) pair, so the three layouts run on both
// drivers, six cases in all.
class DataModuleDescription
    : public DataModuleTest,
      public ::testing::WithParamInterface<std::tuple<TestDriver, DescCase>> {};
}  // namespace

TEST_P(DataModuleDescription, FindsTheDescriptionColumnAsTheDriverSpellsIt)
{
    const auto [driver, c] = GetParam();
    // The source name carries the driver number and the case name, so each of the six combinations
    // creates its own source and USERLIST table.
    const QString dsn = TestEnv::makeDsn(driver, QString("DMNAMES_%1_%2").arg(int(driver)).arg(c.name));
    TestEnv::exec(dsn, c.createSql);
    setOdbc("NameDS", dsn);
    setOdbc("NameTable", "USERLIST");
    // RADIUSDS names a different source than NameDS, so the last checks can tell which of the two
    // the shared connection was left on.
    setOdbc("RADIUSDS", "SOMEOTHERSOURCE");

    ScriptedDialogs dialogs;
    TRadOEDM dm;
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(dm.NameDS, dsn);
    EXPECT_EQ(dm.NameTable, "USERLIST");
    // NameCol was never written, so this is the module's default.
    EXPECT_EQ(dm.NameCol, "LOGONNAME");
    // Worked case: "Mixed" on PostgreSQL expects ", namedescription" because the unquoted
    // NameDescription is stored in lower case, while SQLite keeps ", NameDescription".
    EXPECT_EQ(dm.NameDescCol,
              QString::fromUtf8(driver == TestDriver::SQLite ? c.sqliteExpected : c.pgExpected));
    // Left on the RADIUS source and not connected.
    EXPECT_EQ(dm.Hdbc1->DataSource(), "SOMEOTHERSOURCE");
    EXPECT_FALSE(dm.Hdbc1->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DataModuleDescription,
    ::testing::Combine(
        ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
        ::testing::Values(
            DescCase{"Mixed", "CREATE TABLE USERLIST (LOGONNAME VARCHAR(255), NameDescription VARCHAR(255))",
                     ", NameDescription", ", namedescription"},
            DescCase{"Lower", "CREATE TABLE USERLIST (LOGONNAME VARCHAR(255), namedescription VARCHAR(255))",
                     ", namedescription", ", namedescription"},
            DescCase{"None", "CREATE TABLE USERLIST (LOGONNAME VARCHAR(255), OTHER VARCHAR(10))", "", ""})),
    [](const auto& info) {
        // Names each case by the driver's name followed by the layout name, such as "Mixed".
        return testDriverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

TEST_F(DataModuleTest, DefaultsOnAFreshMachine)
{
    // No dialog count is checked here; only the values read with an empty key are.
    ScriptedDialogs dialogs;  // the default source does not exist here
    TRadOEDM dm;
    EXPECT_EQ(dm.NameDS, "RADIUSAccess");
    EXPECT_EQ(dm.NameTable, "LOGONAME");
    EXPECT_EQ(dm.NameCol, "LOGONNAME");
    EXPECT_EQ(dm.RADIUSDS, "RADIUSAccess");
    EXPECT_EQ(dm.DSUserName, "");
}

// Only the logon-name source is missing, so exactly one Error box is expected, carrying the driver
// manager's own text, and every value read before the failure must stay on the module.
TEST_F(DataModuleTest, MissingDataSourceShowsTheDriverDiagnosticAndKeepsWhatWasRead)
{
    setOdbc("NameDS", "NO_SUCH_SOURCE");
    setOdbc("RADIUSDS", "RADIUSDB");
    setOdbc("RADIUSDSUserName", "radius");
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_TRUE(dialogs.lastText().contains("Data source name not found", Qt::CaseInsensitive))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(dm.NameDS, "NO_SUCH_SOURCE");
    EXPECT_EQ(dm.RADIUSDS, "RADIUSDB");
    EXPECT_EQ(dm.DSUserName, "radius");
    // The description column stays empty because the table could not be examined.
    EXPECT_EQ(dm.NameDescCol, "");
    // The shared connection still goes to the RADIUS data source, not the logon names'.
    EXPECT_EQ(dm.Hdbc1->DataSource(), "RADIUSDB");
    EXPECT_EQ(dm.Hdbc1->UserName(), "radius");
    EXPECT_FALSE(dm.Hdbc1->Connected());
}

// "connect failed" alone leaves the administrator guessing: the box also
// names the data source and the database it tried.
TEST_F(DataModuleTest, AFailedConnectNamesTheDataSourceAndItsDatabase)
{
    const QString dsn = TestEnv::makeDsn(TestDriver::SQLite, "DMGONE");
    // The database file lies in a directory that is never created, so the SQLite connect fails.
    const QString gone = TestEnv::workDir() + "/removed-instance/radius.db";
    TestEnv::setDsnOption(dsn, "Database", gone);
    setOdbc("NameDS", dsn);
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    ASSERT_EQ(dialogs.shown().size(), 1);
    const QString text = dialogs.lastText();
    EXPECT_TRUE(text.contains("connect failed", Qt::CaseInsensitive)) << text.toStdString();
    // The box must end with a blank line and then the source name and the database path from the
    // source's options.
    EXPECT_TRUE(text.endsWith(QString("\n\nData source \"%1\" (database %2)").arg(dsn, gone))) << text.toStdString();
}

// A server that asks for a password: the stored one is refused in the
// server's own words, or taken, and the settings stay as they were either way.
TEST_F(DataModuleTest, TheStoredPasswordIsRefusedInTheServersWordsOrTaken)
{
    const QString dsn = "DMGUARDED";
    // The returned role owns the password; a second source on the same database, built without
    // that password, creates the table and gives it to the role so the role can read it.
    const QString role = TestEnv::makePasswordDsn(dsn, "kept secret");
    const QString admin = TestEnv::makeDsn(TestDriver::PostgreSQL, "DMGUARDEDADMIN",
                                           {{"Database", TestEnv::dsnOption(dsn, "Database")}});
    TestEnv::exec(admin, "CREATE TABLE USERLIST (LOGONNAME VARCHAR(255), NameDescription VARCHAR(255)); "
                         "ALTER TABLE USERLIST OWNER TO " + role);
    setOdbc("NameDS", dsn);
    setOdbc("NameTable", "USERLIST");
    setOdbc("RADIUSDS", dsn);
    setOdbc("RADIUSDSUserName", role);
    const struct {
        const char* password;
        bool refused;
    } cases[] = {{"kept secreT", true}, {"kept secret", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        setOdbc("RADIUSDSPassword", c.password);
        ScriptedDialogs dialogs;
        TRadOEDM dm;
        if (c.refused) {
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_TRUE(dialogs.lastText().contains(QString("password authentication failed for user \"%1\"").arg(role)))
                << dialogs.lastText().toStdString();
            EXPECT_EQ(dm.NameDescCol, "");
        } else {
            EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
            EXPECT_EQ(dm.NameDescCol, ", namedescription");
        }
        // Either way the settings are read back as written, so a refused password is neither
        // cleared nor rewritten.
        TNewReg reg(ConfigFamily::AuthService);
        EXPECT_EQ(reg.ReadString(ConfigValues::RADIUSDS), dsn);
        EXPECT_EQ(reg.ReadString(ConfigValues::RADIUSDSPassword), c.password);
    }
}

TEST_F(DataModuleTest, SettersWriteTheRegistryThenKeepTheValue)
{
    ScriptedDialogs dialogs;
    TRadOEDM dm(nullptr, false);
    dm.SetNameDS("A");
    dm.SetNameTable("B");
    dm.SetNameCol("C");
    dm.SetRADIUSDS("D");
    dm.SetRADIUSDSUserName("E");
    // The single quote in the password must come back unchanged both from the settings and from
    // DSPassword.
    dm.SetRADIUSDSPassword("F'G");
    TNewReg reg(ConfigFamily::AuthService);
    // Each setter writes its own ConfigValues entry; the user name set by SetRADIUSDSUserName is
    // the one the module exposes as DSUserName.
    EXPECT_EQ(reg.ReadString(ConfigValues::NameDS), "A");
    EXPECT_EQ(reg.ReadString(ConfigValues::NameTable), "B");
    EXPECT_EQ(reg.ReadString(ConfigValues::NameCol), "C");
    EXPECT_EQ(reg.ReadString(ConfigValues::RADIUSDS), "D");
    EXPECT_EQ(reg.ReadString(ConfigValues::RADIUSDSUserName), "E");
    EXPECT_EQ(reg.ReadString(ConfigValues::RADIUSDSPassword), "F'G");
    EXPECT_EQ(dm.DSPassword, "F'G");
}
