// The installer on both drivers: every table, the seed, idempotence, what it
// leaves alone, and the column types the console's ODBC layer will see.
#include "OdbcProbe.h"
#include "RadiusSchema.h"
#include "SchemaInstaller.h"
#include "SchemaTestSupport.h"
#include "TestEnv.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// TestEnv::scalar returns text, so counts are compared as strings such as "0".
QString countOf(const QString& dsn, const QString& table)
{
    return TestEnv::scalar(dsn, "SELECT COUNT(*) FROM " + table);
}

// Table names in the installer's report are uppercased before they are checked, so the check does
// not depend on their case.
QStringList upper(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l) out << s.toUpper();
    return out;
}
}  // namespace

// Each TEST_P runs once per driver given at the instantiation below; GetParam() picks the driver.
class Installer : public ::testing::TestWithParam<TestDriver> {
protected:
    // A new installer is used for each call, with empty second and third arguments. A failed
    // install is recorded but the report is still returned, so the test goes on and shows what the
    // installer did.
    SchemaInstaller::Report install(const QString& dsn)
    {
        SchemaInstaller installer;
        const bool ok = installer.installOnDataSource(dsn, QString(), QString());
        EXPECT_TRUE(ok) << installer.errorText().toStdString();
        return installer.report();
    }
};

TEST_P(Installer, CreatesEveryTableAndSeedsTheDictionary)
{
    // freshDsn appends the driver name to "FRESH", so each driver gets its own data source.
    const QString dsn = freshDsn(GetParam(), "FRESH");
    const auto r = install(dsn);
    // QStringList equality checks order as well, so the tables must be created in the order
    // allTables() gives.
    EXPECT_EQ(r.createdTables, QStringList(RadiusSchema::allTables()));
    // Only these four tables are seeded, and in this order.
    EXPECT_EQ(r.seededTables, QStringList({"VENDOR", "ATTDB", "ATTVALUE", "OLDATTDB"}));

    struct Check {
        const char* sql;
        const char* expected;
    };
    // Each query yields one value, compared as text with the expected string.
    const Check checks[] = {
        {"SELECT ATTName FROM ATTDB WHERE ATTID = 2", "USER-PASSWORD"},
        {"SELECT ATTName FROM ATTDB WHERE ATTID = 3", "CHAP-PASSWORD"},
        {"SELECT ATTName FROM ATTDB WHERE ATTID = 76", "USER-TOKEN-KEY"},
        {"SELECT ATTName FROM ATTDB WHERE ATTID = 6", "SERVICE-TYPE"},
        {"SELECT COUNT(*) FROM ATTDB WHERE ATTID IN (49, 76, 94) AND ATTVendor = 1609", "3"},
        {"SELECT COUNT(*) FROM ATTDB WHERE ATTID IN (49, 76, 94) AND ATTVendor <> 1609", "0"},
        {"SELECT VendorName FROM VENDOR WHERE VendorID = 0", "Standard RADIUS"},
        {"SELECT COUNT(*) FROM VENDOR WHERE VendorID = 1609", "1"},
        {"SELECT NewName FROM OLDATTDB WHERE OldName = 'Password'", "USER-PASSWORD"},
        {"SELECT NewName FROM OLDATTDB WHERE OldName = 'Framed-Address'", "FRAMED-IP-ADDRESS"},
        {"SELECT ATTValues FROM ATTVALUE WHERE ATTValueName = 'Framed-User'", "2"},
        {"SELECT ATTValues FROM ATTVALUE WHERE ATTValueName = 'Login-User'", "1"},
        // The RFC attribute that had number 49 keeps it as its encoding.
        {"SELECT ATTEncoding FROM ATTDB WHERE ATTName = 'ACCT-TERMINATE-CAUSE'", "49"},
        {"SELECT COUNT(*) FROM ATTDB WHERE ATTType NOT IN ('string', 'integer', 'ipaddr', 'date')", "0"},
        // Every mapped name leads to a standard attribute, as the importer looks it up.
        {"SELECT COUNT(*) FROM OLDATTDB O WHERE NOT EXISTS "
         "(SELECT 1 FROM ATTDB A WHERE A.ATTName = O.NewName AND A.ATTVendor = 0)",
         "0"},
        // Named values belong to integer attributes and copy their encoding.
        {"SELECT COUNT(*) FROM ATTVALUE V WHERE NOT EXISTS (SELECT 1 FROM ATTDB A WHERE A.ATTID = V.ATTID "
         "AND A.ATTType = 'integer' AND A.ATTEncoding = V.ATTEncoding)",
         "0"},
        // Every attribute's vendor exists, so the joined grids list them all.
        {"SELECT COUNT(*) FROM ATTDB A WHERE NOT EXISTS (SELECT 1 FROM VENDOR V WHERE V.VendorID = A.ATTVendor)",
         "0"},
    };
    for (const Check& c : checks) EXPECT_EQ(TestEnv::scalar(dsn, c.sql), c.expected) << c.sql;

    // The default attribute filter list names attributes that exist.
    const QStringList names =
        SchemaInstaller::resourceText("nonattr.txt").split('\n', Qt::SkipEmptyParts);
    // The assertion stops the test if the list is empty, so the loop below cannot pass without
    // checking anything.
    ASSERT_FALSE(names.isEmpty());
    // Each non-empty line of nonattr.txt is put into a SQL literal and must match exactly one
    // ATTDB row.
    for (const QString& n : names)
        EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM ATTDB WHERE ATTName = '" + n + "'"), "1")
            << n.toStdString();
}

TEST_P(Installer, SecondRunChangesNothingAndKeepsEdits)
{
    const QString dsn = freshDsn(GetParam(), "TWICE");
    // The report from the first run does not matter; only the second run is checked.
    install(dsn);
    // The administrator's edits after the first run.
    TestEnv::exec(dsn, "DELETE FROM ATTDB WHERE ATTID = 63");
    TestEnv::exec(dsn, "DELETE FROM OLDATTDB");
    TestEnv::exec(dsn, RadiusSchema::nasInsert("10.0.0.1", "edge", "s3cret"));

    QMap<QString, QString> before;
    // Row counts of every table after the edits, compared after the second run.
    for (const QString& t : RadiusSchema::allTables()) before[t] = countOf(dsn, t);

    const auto r = install(dsn);
    // changed() is expected false when nothing was created, seeded or migrated; on failure both
    // lists are printed.
    EXPECT_FALSE(r.changed()) << r.createdTables.join(",").toStdString() << r.seededTables.join(",").toStdString();
    for (const QString& t : RadiusSchema::allTables()) EXPECT_EQ(countOf(dsn, t), before[t]) << t.toStdString();
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM ATTDB WHERE ATTID = 63"), "0");
}

TEST_P(Installer, KeepsAnExistingLogonNameTableAsItIs)
{
    const QString dsn = freshDsn(GetParam(), "EXISTING");
    // The existing table has one column and one row, unlike the installer's two-column LOGONAME.
    TestEnv::exec(dsn, "CREATE TABLE LOGONAME (LOGONNAME VARCHAR(255) NOT NULL PRIMARY KEY)");
    TestEnv::exec(dsn, "INSERT INTO LOGONAME (LOGONNAME) VALUES ('alice')");

    const auto r = install(dsn);
    // Only LOGONAME must be skipped; the other tables, such as ATTDB, are still created.
    EXPECT_FALSE(upper(r.createdTables).contains("LOGONAME"));
    EXPECT_TRUE(r.createdTables.contains("ATTDB"));
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT LOGONNAME FROM LOGONAME"), "alice");
    OdbcProbe probe("DSN=" + dsn);
    // One column means the installer neither rebuilt nor altered the existing table.
    EXPECT_EQ(probe.columns("SELECT * FROM LOGONAME").size(), 1);  // no description column added
}

TEST_P(Installer, FailureLeavesTheDatabaseAsItWas)
{
    const QString dsn = freshDsn(GetParam(), "BROKEN");
    // A table of the same name but another shape makes the seed fail.
    TestEnv::exec(dsn, "CREATE TABLE ATTVALUE (ATTID SMALLINT)");

    SchemaInstaller installer;
    EXPECT_FALSE(installer.installOnDataSource(dsn, QString(), QString()));
    EXPECT_TRUE(installer.errorText().contains("ATTVALUE", Qt::CaseInsensitive))
        << installer.errorText().toStdString();
    // Nothing of the failed run stays: the tables it created went with it.
    OdbcProbe probe("DSN=" + dsn);
    // ATTDB was created by the failed run; querying it now throws through OdbcProbe::fail, so its
    // creation was undone.
    EXPECT_THROW(probe.values("SELECT COUNT(*) FROM ATTDB"), std::runtime_error);
    // The existing ATTVALUE is still there and holds none of the seed's rows.
    EXPECT_EQ(probe.values("SELECT COUNT(*) FROM ATTVALUE"), QStringList({"0"}));
}

// What the console's ODBC layer will see for each column (SQLColAttributes,
// ODBC 2): text that grids show must be CHAR or VARCHAR, never long data;
// 16-bit identifiers SMALLINT; log times TIMESTAMP.
TEST_P(Installer, ColumnTypesMatchTheBindings)
{
    const QString dsn = installedDsn(GetParam(), "TYPES");
    // T stands for any text column: the loop below accepts SQL_VARCHAR or SQL_CHAR for it and
    // compares every other type exactly.
    const int T = SQL_VARCHAR, S = SQL_SMALLINT, I = SQL_INTEGER, TS = SQL_TIMESTAMP;
    // Log row ids: SQLite's integer row id is 64-bit already.
    const int ID = GetParam() == TestDriver::PostgreSQL ? SQL_BIGINT : SQL_INTEGER;
    // Columns are listed in table order and in upper case, because the loop uppercases the names
    // the driver reports before comparing them.
    const QMap<QString, QList<QPair<QString, int>>> expected = {
        {"LOGONAME", {{"LOGONNAME", T}, {"NAMEDESCRIPTION", T}}},
        {"ATTDB", {{"ATTID", S}, {"ATTENCODING", I}, {"ATTNAME", T}, {"ATTTYPE", T}, {"ATTVENDOR", S}}},
        {"VENDOR", {{"VENDORID", S}, {"VENDORNAME", T}, {"VENDORFORMAT", T}}},
        {"ATTVALUE", {{"ATTID", S}, {"ATTENCODING", I}, {"ATTVALUES", I}, {"ATTVALUENAME", T}}},
        {"ATTUSEDB", {{"LOGONNAME", T}, {"ATTID", I}, {"ATTVALUE", T}, {"ATTORDER", I}, {"ATTREQUIRED", I}}},
        {"ATTGRP", {{"GROUPID", S}, {"GROUPNAME", T}}},
        {"ATTGRPDT", {{"GROUPID", S}, {"ATTID", I}, {"ATTVALUE", T}, {"ATTORDER", I}, {"ATTREQUIRED", I}}},
        {"NAS", {{"NASIPADDRESS", T}, {"NASNAME", T}, {"SECRET", T}, {"NASVENDORID", I}, {"VENDORNAME", T}}},
        {"OLDATTDB", {{"OLDNAME", T}, {"NEWNAME", T}}},
        {"ERRUSE2",
         {{"REQUESTID", ID}, {"USERNAME", T}, {"ERRORSTR", T}, {"ERRORID", I}, {"RTIME", TS}, {"UDPPORT", I},
          {"IPADDRESS", T}}},
        {"REQLOG", {{"REQUESTID", ID}, {"USERNAME", T}, {"RTIME", TS}, {"PORT", I}, {"IPADDR", T}}},
        {"ACCLOG", {{"REQUESTID", ID}, {"USERNAME", T}, {"ATYPE", T}, {"TIMESENT", TS}, {"IPADDRESS", T}}},
        {"CHALLOG2", {{"REQUESTID", ID}, {"USERNAME", T}, {"CHALLENGE", T}, {"TIMESENT", TS}, {"IPADDRESS", T}}},
        {"SSTIME",
         {{"LOGONNAME", T}, {"SESSIONID", T}, {"SESSIONDATE", SQL_DATE}, {"SESSIONSTARTTIME", SQL_TIME},
          {"SESSIONTIME", I}}},
        {"ACLOSEDB", {{"LOGONNAME", T}, {"SESSIONID", T}, {"ATTCOUNT", I}, {"ATTID", I}, {"ATTVALUE", T}}},
        {"ACCTOPEN", {{"NASIPADDRESS", T}, {"SESSIONID", T}, {"LOGONNAME", T}, {"STARTEDAT", ID}}},
    };
    // Without this check, a table missing from the map would get an empty list from value(), and
    // the failure would only show up as a size mismatch.
    ASSERT_EQ(expected.size(), RadiusSchema::allTables().size());

    OdbcProbe probe("DSN=" + dsn);
    for (const QString& table : RadiusSchema::allTables()) {
        // SELECT * returns the columns in their declared order, which the index-by-index
        // comparison relies on.
        const auto cols = probe.columns("SELECT * FROM " + table);
        const auto& want = expected.value(table);
        ASSERT_EQ(cols.size(), want.size()) << table.toStdString();
        for (int i = 0; i < cols.size(); ++i) {
            // Each failure message names the table and column being checked.
            SCOPED_TRACE((table + "." + want[i].first).toStdString());
            EXPECT_EQ(cols[i].name.toUpper(), want[i].first);
            if (want[i].second == T)
                EXPECT_TRUE(cols[i].sqlType == SQL_VARCHAR || cols[i].sqlType == SQL_CHAR) << cols[i].sqlType;
            else
                EXPECT_EQ(cols[i].sqlType, want[i].second);
        }
    }
}

// The statements grids run: valid on the driver, and no column comes back as
// long data, which a multi-row grid refuses.
TEST_P(Installer, GridStatementsRunWithoutLongData)
{
    // installedDsn already expects the install to succeed.
    const QString dsn = installedDsn(GetParam(), "GRIDS");
    using namespace RadiusSchema;
    struct Grid {
        QString sql;
        QStringList params;
    };
    // Every parameter, even the numeric ones such as "1" and "6", is bound as text, the way run
    // binds all parameters.
    const QList<Grid> grids = {
        {UserAttributeGrid, {"alice"}},
        {UserAttributeGridAfterSourceChange, {"alice"}},
        {userAttributeGridOrderedBy("U.ATTRequired"), {"alice"}},
        {GroupAttributeGrid, {"1"}},
        {groupAttributeGridOrderedBy("G.AttValue"), {"1"}},
        {GroupList, {}},
        {GroupListByName, {}},
        {DictionaryGrid, {}},
        {dictionaryGridOrderedBy("V.VendorName"), {}},
        {ValuesGrid, {"6"}},
        {ValuesGridByName, {"6"}},
        {PickerValues, {"6"}},
        {pickerListOrderedBy(pickerFilterClause(true, {9}), "A.ATTName"), {}},
        {VendorGridById, {}},
        {VendorMenu, {}},
        {NasGrid, {}},
        {nasGridOrderedBy("V.VendorName"), {}},
        {ErrorLogGrid, {}},
        {RequestLogGrid, {}},
        {AcceptLogGrid, {}},
        {ChallengeLogGrid, {}},
        {logGridOrderedBy(Log::Request, "IPAddr"), {}},
        {logonNameSelectAll("LOGONNAME", ", NameDescription", "LOGONAME"), {}},
        {UserPasswordRows, {}},
        {GroupPasswordRows, {}},
        {IntegerAttributes, {}},
        {NameMap, {"Password"}},
        {ValueByName, {"PPP"}},
    };
    OdbcProbe probe("DSN=" + dsn);
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.sql.toStdString());
        QList<OdbcProbe::Column> cols;
        // columns executes the statement, so SQL the driver rejects throws here, and
        // ASSERT_NO_THROW stops at the first such statement.
        ASSERT_NO_THROW(cols = probe.columns(g.sql, g.params));
        for (const auto& c : cols) {
            // A long-data type in any result column fails the test, whatever the statement.
            EXPECT_NE(c.sqlType, SQL_LONGVARCHAR) << c.name.toStdString();
            EXPECT_NE(c.sqlType, SQL_LONGVARBINARY) << c.name.toStdString();
        }
    }
    // The name map sends "Password" to exactly one row, which matches the seed checked in the
    // first test.
    EXPECT_EQ(probe.values(NameMap, {"Password"}), QStringList({"USER-PASSWORD"}));
}

TEST_P(Installer, NullAttributeValueIsStoredAndReadsAsNull)
{
    const QString dsn = installedDsn(GetParam(), "NULLS");
    // The same NULL value goes into the user table and into the group table.
    TestEnv::exec(dsn, "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                       "VALUES ('bob', 18, NULL, 0, 0)");
    TestEnv::exec(dsn, "INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) "
                       "VALUES (150, 18, NULL, 0, 0)");
    // The value must read back as the text "NULL".
    EXPECT_EQ(TestEnv::scalar(dsn, RadiusSchema::userAttributeValueSelect("bob", 18)), "NULL");
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT ATTValue FROM ATTGRPDT WHERE GroupID = 150"), "NULL");
}

// Log rows get positive ids on insert, so emptying a log removes all of them.
TEST_P(Installer, LogRowsGetPositiveIdsAndEmptyingRemovesThemAll)
{
    const QString dsn = installedDsn(GetParam(), "LOGS");
    using RadiusSchema::Log;
    // None of the inserts names RequestID, so each row's id comes from the table itself.
    const QMap<Log, QString> inserts = {
        {Log::Error, "INSERT INTO ERRUSE2 (UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress) "
                     "VALUES ('u', 'bad', 3, '2024-05-01 10:00:00', 1645, '10.0.0.1')"},
        {Log::Request, "INSERT INTO REQLOG (UserName, RTime, Port, IPAddr) "
                       "VALUES ('u', '2024-05-01 10:00:00', 1645, '10.0.0.1')"},
        {Log::Accept, "INSERT INTO ACCLOG (UserName, AType, TimeSent, IPAddress) "
                      "VALUES ('u', 'PAP', '2024-05-01 10:00:00', '10.0.0.1')"},
        {Log::Challenge, "INSERT INTO CHALLOG2 (UserName, Challenge, TimeSent, IPAddress) "
                         "VALUES ('u', '1234', '2024-05-01 10:00:00', '10.0.0.1')"},
    };
    for (auto it = inserts.begin(); it != inserts.end(); ++it) {
        const QString table = RadiusSchema::logTable(it.key());
        SCOPED_TRACE(table.toStdString());
        // The same insert runs twice, so both rows must have received an id greater than 0.
        TestEnv::exec(dsn, it.value());
        TestEnv::exec(dsn, it.value());
        EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM " + table + " WHERE RequestID > 0"), "2");
        // A row that the empty-log statement could not reach is refused.
        EXPECT_THROW(TestEnv::exec(dsn, "INSERT INTO " + table + " (RequestID, UserName) VALUES (0, 'z')"),
                     std::runtime_error);
        // Emptying the log leaves no rows, because every row has a positive id.
        TestEnv::exec(dsn, RadiusSchema::logEmpty(it.key()));
        EXPECT_EQ(countOf(dsn, table), "0");
    }
}

// A database made before vendors had a layout and while PostgreSQL's log ids
// were 32-bit is brought to the present shape, keeping its rows, once.
TEST_P(Installer, MigratesAnEarlierDatabaseOnce)
{
    const QString dsn = freshDsn(GetParam(), "EARLIER");
    const bool pg = GetParam() == TestDriver::PostgreSQL;
    // The earlier shape used 32-bit INTEGER ids: an identity column on PostgreSQL and an integer
    // primary key on SQLite, both requiring ids greater than 0.
    const QString id = pg ? "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY CHECK (RequestID > 0)"
                          : "INTEGER PRIMARY KEY CHECK (RequestID > 0)";
    // VENDOR without a VendorFormat column, and with two rows that the migration must keep.
    TestEnv::exec(dsn, "CREATE TABLE VENDOR (VendorID SMALLINT NOT NULL PRIMARY KEY, VendorName VARCHAR(255))");
    TestEnv::exec(dsn, "INSERT INTO VENDOR (VendorID, VendorName) VALUES (0, 'Standard RADIUS')");
    TestEnv::exec(dsn, "INSERT INTO VENDOR (VendorID, VendorName) VALUES (4846, 'Lucent')");
    TestEnv::exec(dsn, "CREATE TABLE ERRUSE2 (RequestID " + id + ", UserName VARCHAR(255), ErrorStr VARCHAR(255), "
                       "ErrorID INTEGER, RTime TIMESTAMP, UDPPort INTEGER, IPAddress VARCHAR(64))");
    TestEnv::exec(dsn, "CREATE TABLE REQLOG (RequestID " + id + ", UserName VARCHAR(255), RTime TIMESTAMP, "
                       "Port INTEGER, IPAddr VARCHAR(64))");
    TestEnv::exec(dsn, "CREATE TABLE ACCLOG (RequestID " + id + ", UserName VARCHAR(255), AType VARCHAR(64), "
                       "TimeSent TIMESTAMP, IPAddress VARCHAR(64))");
    TestEnv::exec(dsn, "CREATE TABLE CHALLOG2 (RequestID " + id + ", UserName VARCHAR(255), Challenge VARCHAR(255), "
                       "TimeSent TIMESTAMP, IPAddress VARCHAR(64))");
    // One log row written before the migration, checked afterwards to show that rows survive.
    TestEnv::exec(dsn, "INSERT INTO REQLOG (UserName) VALUES ('before')");

    auto r = install(dsn);
    // On SQLite only VendorFormat is added; the log ids are migrated only on PostgreSQL, in the
    // order ERRUSE2, REQLOG, ACCLOG, CHALLOG2.
    QStringList migrated{"VENDOR.VendorFormat"};
    if (pg) migrated << "ERRUSE2.RequestID" << "REQLOG.RequestID" << "ACCLOG.RequestID" << "CHALLOG2.RequestID";
    EXPECT_EQ(r.migratedColumns, migrated);
    // The migration gives the existing vendor row the layout "1,1".
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT VendorFormat FROM VENDOR WHERE VendorID = 4846"), "1,1");
    // The console's own insert names no layout and gets the plain one.
    TestEnv::exec(dsn, RadiusSchema::vendorInsert(9, "Cisco"));
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT VendorFormat FROM VENDOR WHERE VendorID = 9"), "1,1");
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT UserName FROM REQLOG"), "before");

    // Log ids past 2^31 go on being given out.
    for (const RadiusSchema::Log log : {RadiusSchema::Log::Error, RadiusSchema::Log::Request,
                                        RadiusSchema::Log::Accept, RadiusSchema::Log::Challenge}) {
        const QString table = RadiusSchema::logTable(log);
        SCOPED_TRACE(table.toStdString());
        // PostgreSQL keeps unquoted names in lower case, so the table name is lowercased for
        // pg_get_serial_sequence. The sequence is set to 3000000000, which is above the 32-bit
        // maximum of 2147483647, so the next id is 3000000001. On SQLite an explicit row at
        // 3000000000 makes the next row id 3000000001.
        if (pg)
            TestEnv::scalar(dsn, "SELECT setval(pg_get_serial_sequence('" + table.toLower() + "', 'requestid'), 3000000000)");
        else
            TestEnv::exec(dsn, "INSERT INTO " + table + " (RequestID, UserName) VALUES (3000000000, 'far')");
        // The insert must succeed even though the new id does not fit in 32 bits.
        ASSERT_NO_THROW(TestEnv::exec(dsn, "INSERT INTO " + table + " (UserName) VALUES ('next')"));
        EXPECT_EQ(TestEnv::scalar(dsn, "SELECT RequestID FROM " + table + " WHERE UserName = 'next'"), "3000000001");
        // The log is emptied after each check.
        TestEnv::exec(dsn, RadiusSchema::logEmpty(log));
        EXPECT_EQ(countOf(dsn, table), "0");
    }

    // Running the installer again after the migration and the new rows must report no change, so
    // the migration happens only once.
    r = install(dsn);
    EXPECT_FALSE(r.changed()) << r.migratedColumns.join(",").toStdString();
}

// Every test runs on SQLite and on PostgreSQL, and the driver name becomes the suffix of each
// test's name.
INSTANTIATE_TEST_SUITE_P(Drivers, Installer, ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
