// Copying a RADIUS database and moving an instance from SQLite to PostgreSQL
// with qrsdb, run as a real process against both real drivers.
#include "ConfigValues.h"
#include "DatabaseCopier.h"
#include "SchemaTestSupport.h"
#include "TNewReg.h"
#include "TestEnv.h"
#include "ToolRun.h"
#include "UserDataSource.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Runs the qrsdb program with the given arguments through ToolRun::of, with no environment or
// standard input of its own; the result carries rc, out and err as read below.
ToolRun qrsdb(const QStringList& args) { return ToolRun::of("qrsdb", args); }

// Joins standard output and standard error so a failed assertion prints both streams of the run.
std::string show(const ToolRun& r) { return (r.out + "\n" + r.err).toStdString(); }

// An instance as the console and the services leave it: users with encrypted
// passwords, a group, NAS clients, dictionary additions and log rows.
QString populatedInstance(const QString& base)
{
    // The inserts below need the RADIUS tables to exist, so the data source comes from
    // installedDsn rather than from freshDsn.
    const QString dsn = installedDsn(TestDriver::SQLite, base);
    // Seeds 3 users, one of them with a doubled quote inside the name, 3 ATTUSEDB rows, 2 NAS
    // clients, 2 REQLOG rows numbered 5 and 17, one ERRUSE2 row and one session. The tests count
    // against these figures: 3 users, 3 user attribute rows, and 17 as the highest log number.
    const QStringList sql = {
        "INSERT INTO LOGONAME (LOGONNAME, NameDescription) VALUES ('alice', 'Alice'), ('bob', NULL), ('o''brien', 'q')",
        "INSERT INTO VENDOR (VendorID, VendorName) VALUES (4242, 'Acme')",
        "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (3000, 7, 'ACME-LEVEL', 'integer', 4242)",
        "INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (3000, 7, 1, 'Gold')",
        "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (2000, 3000, 'STAFF', 'integer', 1609)",
        "INSERT INTO ATTGRP (GroupID, GroupName) VALUES (2000, 'STAFF')",
        "INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (2000, 3000, '1', 0, 0)",
        "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES "
        "('alice', 2, '0123456789ABCDEF', 0, 1), ('alice', 2000, '', 0, 1), ('bob', 2, 'FEDCBA9876543210', 0, 1)",
        "INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES "
        "('127.0.0.1', 'local', 's3cret', 0, 'Standard RADIUS'), ('10.0.0.2', 'edge', 'x', 4242, 'Acme')",
        "INSERT INTO REQLOG (RequestID, UserName, RTime, Port, IPAddr) VALUES "
        "(5, 'alice', '2026-01-02 03:04:05', 1812, '127.0.0.1'), (17, 'bob', '2026-01-02 03:04:06', 1812, '127.0.0.1')",
        "INSERT INTO ERRUSE2 (RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress) VALUES "
        "(9, 'bob', 'Bad password', 1, '2026-01-02 03:04:06', 1812, '127.0.0.1')",
        "INSERT INTO SSTIME (LogonName, SessionID, SessionDate, SessionStartTime, SessionTime) VALUES "
        "('alice', 'S1', '2026-01-02', '03:04:05', 60)",
    };
    // The statements run one at a time in list order, so the vendor row is in place before the
    // attribute row that names its id.
    for (const QString& s : sql) TestEnv::exec(dsn, s);
    return dsn;
}

// Points both the RADIUS and the name data source settings at dsn, with the given user name and an
// empty password; the move reads these settings as its source and rewrites them on success.
void useDataSource(const QString& dsn, const QString& user = QString())
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString("ODBC", "RADIUSDS", dsn);
    reg.WriteString("ODBC", "NameDS", dsn);
    reg.WriteString("ODBC", "RADIUSDSUserName", user);
    reg.WriteString("ODBC", "RADIUSDSPassword", "");
}

// Reads from the same AuthService family that useDataSource writes, so each check sees what qrsdb
// left in the settings.
QString setting(const ConfigValue& v) { return TNewReg(ConfigFamily::AuthService).ReadString(v); }

// The count comes back as text, e.g. "3" for LOGONAME after populatedInstance.
QString count(const QString& dsn, const QString& table) { return TestEnv::scalar(dsn, "SELECT COUNT(*) FROM " + table); }

// Only the tables the copier itself lists in DatabaseCopier::tables() are compared; SCOPED_TRACE
// names the table when two counts differ.
void expectSameRows(const QString& from, const QString& to)
{
    for (const QString& t : DatabaseCopier::tables()) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(count(from, t), count(to, t));
    }
}
}  // namespace

// A dry run must change nothing. The real move then copies every table with values intact and
// rewrites the settings. A second move onto the filled target is refused, while --merge joins the
// two.
TEST(MoveToPostgreSql, MovesEveryTableAndSwitchesTheSettingsOnce)
{
    const QString src = populatedInstance("MVSRC");
    useDataSource(src);
    // The empty PostgreSQL target. Its Database key is passed as --database below, so the MVPG
    // data source the tool registers reaches the same database as made.
    const QString made = freshDsn(TestDriver::PostgreSQL, "MVMADE");
    const QString database = UserDataSource::value(made, "Database");

    // The same target and data source name are shared by the dry run and the real run, so both
    // address one database; only --dry-run tells them apart.
    const QStringList where = {"move-to-postgresql", "--host", TestEnv::pgSocketDir(), "--database", database,
                               "--user", "postgres", "--name", "MVPG", "--no-restart"};
    const ToolRun dry = qrsdb(where + QStringList{"--dry-run"});
    ASSERT_EQ(dry.rc, 0) << show(dry);
    // After the dry run, RADIUSDS must still name src and no MVPG data source may exist.
    EXPECT_TRUE(dry.out.contains("Nothing was changed")) << show(dry);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), src);
    EXPECT_FALSE(UserDataSource::exists("MVPG"));

    const ToolRun moved = qrsdb(where);
    ASSERT_EQ(moved.rc, 0) << show(moved);
    // RADIUSDS and NameDS both switch to the MVPG data source the tool registered, and the stored
    // user name is the one given with --user.
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), "MVPG");
    EXPECT_EQ(setting(ConfigValues::NameDS), "MVPG");
    EXPECT_EQ(setting(ConfigValues::RADIUSDSUserName), "postgres");
    const ToolRun shown = qrsdb({"show-database"});
    // No port was passed, so the data source shows the default 5432 next to the socket directory
    // and the database name.
    EXPECT_TRUE(shown.out.contains("host " + TestEnv::pgSocketDir() + ", port 5432, database " + database))
        << show(shown);
    // made and MVPG reach one database, so the counts can be read through made.
    expectSameRows(src, made);
    // Spot checks that a stored password value, a name holding a quote, an added dictionary
    // attribute and a timestamp all arrive unchanged as text.
    EXPECT_EQ(TestEnv::scalar(made, "SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = 'bob' AND ATTID = 2"),
              "FEDCBA9876543210");
    EXPECT_EQ(TestEnv::scalar(made, "SELECT NameDescription FROM LOGONAME WHERE LOGONNAME = 'o''brien'"), "q");
    EXPECT_EQ(TestEnv::scalar(made, "SELECT ATTName FROM ATTDB WHERE ATTID = 3000"), "ACME-LEVEL");
    EXPECT_EQ(TestEnv::scalar(made, "SELECT RTime FROM REQLOG WHERE RequestID = 17"), "2026-01-02 03:04:06");
    // The service's next log row is numbered past the copied ones.
    TestEnv::exec(made, "INSERT INTO REQLOG (UserName) VALUES ('carol')");
    // The copied log ids were 5 and 17, and the insert gives no RequestID, so the target's
    // numbering must continue past the highest copied id: 17 + 1 = 18. The row is deleted again,
    // so REQLOG goes back to its 2 copied rows.
    EXPECT_EQ(TestEnv::scalar(made, "SELECT RequestID FROM REQLOG WHERE UserName = 'carol'"), "18");
    TestEnv::exec(made, "DELETE FROM REQLOG WHERE UserName = 'carol'");

    // Again from the SQLite instance: the target holds users now.
    useDataSource(src);
    // --dsn names the existing target directly. It now holds the 3 users copied above, so without
    // --merge the run exits 1 and the settings stay on src.
    const ToolRun again = qrsdb({"move-to-postgresql", "--dsn", made, "--no-restart"});
    EXPECT_EQ(again.rc, 1) << show(again);
    EXPECT_TRUE(again.err.contains("already holds 3 users")) << show(again);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), src);

    // No service manager runs here, so no service can be running either.
    QProcessEnvironment noManager = QProcessEnvironment::systemEnvironment();
    // QRS_SVCMGR_SOCKET names a path where nothing listens, so this run, which lacks --no-restart,
    // finds no service manager and says so.
    noManager.insert("QRS_SVCMGR_SOCKET", TestEnv::workDir() + "/no-manager.sock");
    const ToolRun merged = ToolRun::of("qrsdb", {"move-to-postgresql", "--dsn", made, "--merge"}, noManager);
    ASSERT_EQ(merged.rc, 0) << show(merged);
    EXPECT_TRUE(merged.out.contains("the service manager is not running")) << show(merged);
    // With --dsn rather than --name, the setting names made itself.
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), made);
    // Users and their attribute rows are matched rather than doubled, so both counts stay at 3,
    // while REQLOG grows from 2 to 4.
    EXPECT_EQ(count(made, "LOGONAME"), "3");
    EXPECT_EQ(count(made, "ATTUSEDB"), "3");
    EXPECT_EQ(count(made, "REQLOG"), "4");  // log rows are appended under new numbers
}

// A target whose database is gone, and a target that rejects rows, both exit 1 and leave RADIUSDS
// on src.
TEST(MoveToPostgreSql, AFailureLeavesTheInstanceOnItsDatabase)
{
    const QString src = populatedInstance("MVFAIL");
    useDataSource(src);

    // A target that is gone.
    const QString gone = freshDsn(TestDriver::PostgreSQL, "MVGONE");
    // PostgreSQL cannot drop the database a session is connected to, so the DROP runs through a
    // second fresh data source. gone keeps its entry, but that entry's database no longer exists.
    TestEnv::exec(freshDsn(TestDriver::PostgreSQL, "MVADMIN"),
                  "DROP DATABASE " + UserDataSource::value(gone, "Database"));
    const ToolRun r = qrsdb({"move-to-postgresql", "--dsn", gone, "--no-restart"});
    EXPECT_EQ(r.rc, 1) << show(r);
    EXPECT_TRUE(r.err.contains("Nothing was switched")) << show(r);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), src);

    // A table that cannot take the rows fails the copy half-way; the users,
    // copied last, are not there, so a second run after the repair is accepted.
    const QString narrow = freshDsn(TestDriver::PostgreSQL, "MVNARROW");
    TestEnv::exec(narrow, "CREATE TABLE NAS (NASIPAddress VARCHAR(8) NOT NULL PRIMARY KEY, NASName VARCHAR(255), "
                          "Secret VARCHAR(255), NASVendorID INTEGER NOT NULL DEFAULT 0, VendorName VARCHAR(255))");
    const ToolRun half = qrsdb({"move-to-postgresql", "--dsn", narrow, "--no-restart"});
    EXPECT_EQ(half.rc, 1) << show(half);
    EXPECT_TRUE(half.err.contains("NAS")) << show(half);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), src);
    // NAS keeps 0 rows, so the failed table left no partial rows. LOGONAME is still empty in the
    // target, and src still has its 3 users.
    EXPECT_EQ(count(narrow, "NAS"), "0");
    EXPECT_EQ(count(narrow, "LOGONAME"), "0");
    EXPECT_EQ(count(src, "LOGONAME"), "3");

    // Widening the column repairs the target. No users were copied, so the second run is not
    // refused for holding users and completes.
    TestEnv::exec(narrow, "ALTER TABLE NAS ALTER COLUMN NASIPAddress TYPE VARCHAR(64)");
    const ToolRun fixed = qrsdb({"move-to-postgresql", "--dsn", narrow, "--no-restart"});
    ASSERT_EQ(fixed.rc, 0) << show(fixed);
    expectSameRows(src, narrow);
}

// A server that asks for a password: a wrong one stops the move with the
// server's own words before anything is written or switched; the right one moves.
TEST(MoveToPostgreSql, AWrongPasswordChangesNothingAndTheRightOneMoves)
{
    const QString src = populatedInstance("MVPWSRC");
    useDataSource(src);
    // makePasswordDsn returns a role that must log in with the password "right horse"; its data
    // source is used here only to look up the database name.
    const QString role = TestEnv::makePasswordDsn("MVPWMADE", "right horse");
    const QString database = UserDataSource::value("MVPWMADE", "Database");
    // The same database through the trusted superuser, to look without the password.
    TestEnv::makeDsn(TestDriver::PostgreSQL, "MVPWLOOK", {{"Database", database}});
    // --password-stdin makes the tool read the password from standard input; the move lambda sends
    // it there followed by a newline.
    const QStringList where = {"move-to-postgresql", "--host", TestEnv::pgSocketDir(), "--database", database,
                               "--user", role, "--password-stdin", "--name", "MVPW", "--no-restart"};
    const auto move = [&](const QByteArray& password) {
        return ToolRun::of("qrsdb", where, QProcessEnvironment::systemEnvironment(), password + "\n");
    };

    const ToolRun wrong = move("battery staple");
    EXPECT_EQ(wrong.rc, 1) << show(wrong);
    // Standard error must carry the server's own message, including the role name.
    EXPECT_TRUE(wrong.err.contains(QString("password authentication failed for user \"%1\"").arg(role)))
        << show(wrong);
    EXPECT_TRUE(wrong.err.contains("Nothing was switched")) << show(wrong);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), src);
    EXPECT_EQ(setting(ConfigValues::NameDS), src);
    EXPECT_EQ(setting(ConfigValues::RADIUSDSUserName), "");
    EXPECT_EQ(setting(ConfigValues::RADIUSDSPassword), "");
    EXPECT_FALSE(UserDataSource::exists("MVPW"));  // the run's own data source goes with it
    // The public schema holds no table, so the failure came before anything was created in the
    // target.
    EXPECT_EQ(TestEnv::scalar("MVPWLOOK", "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
    EXPECT_EQ(count(src, "LOGONAME"), "3");

    const ToolRun right = move("right horse");
    ASSERT_EQ(right.rc, 0) << show(right);
    EXPECT_EQ(setting(ConfigValues::RADIUSDS), "MVPW");
    // The role and the password read from standard input are both stored in the settings.
    EXPECT_EQ(setting(ConfigValues::RADIUSDSUserName), role);
    EXPECT_EQ(setting(ConfigValues::RADIUSDSPassword), "right horse");
    expectSameRows(src, "MVPWLOOK");
    // PostgreSQL folds unquoted names to lower case, so LOGONAME is listed as logoname; its owner
    // is the role, not the superuser behind MVPWLOOK.
    EXPECT_EQ(TestEnv::scalar("MVPWLOOK", "SELECT tableowner FROM pg_tables WHERE tablename = 'logoname'"), role);
}

// The parameter picks the driver of the middle data source; the SQLite source and the way back
// stay the same.
class DatabaseCopy : public ::testing::TestWithParam<TestDriver> {};

// Any data source to any other, the way back included.
TEST_P(DatabaseCopy, CopiesBackAndRefusesOrReplacesAsAsked)
{
    const QString src = populatedInstance("CPSRC");
    const QString mid = freshDsn(GetParam(), "CPMID");
    // Copies into an empty target, which needs no --replace.
    const ToolRun there = qrsdb({"copy", "--from-dsn", src, "--to-dsn", mid});
    ASSERT_EQ(there.rc, 0) << show(there);
    expectSameRows(src, mid);

    TestEnv::exec(mid, "INSERT INTO LOGONAME (LOGONNAME) VALUES ('dave')");
    // mid now holds a fourth user. Copying back into src, which already has 3 users, is refused
    // with exit 1 and leaves src at 3.
    const ToolRun refused = qrsdb({"copy", "--from-dsn", mid, "--to-dsn", src});
    EXPECT_EQ(refused.rc, 1) << show(refused);
    EXPECT_EQ(count(src, "LOGONAME"), "3");

    // --replace overwrites the target, so src then matches mid row for row: 3 + 1 = 4 users.
    const ToolRun back = qrsdb({"copy", "--from-dsn", mid, "--to-dsn", src, "--replace"});
    ASSERT_EQ(back.rc, 0) << show(back);
    expectSameRows(mid, src);
    EXPECT_EQ(count(src, "LOGONAME"), "4");
}

QRS_BOTH_DRIVERS(DatabaseCopy);

// register-dsn stores the server and the port under the keys Servername and Port. Repeating the
// same call exits 0. A call that would change an existing source exits 3 and leaves that source as
// it was.
TEST(RegisterDsn, NamesTheServerAndSaysWhenItChangedNothing)
{
    const QStringList pg = {"register-dsn", "--dsn", "RDPG", "--driver", "PostgreSQL", "--server", "db.example",
                            "--port", "5433", "--database", "radius"};
    const ToolRun first = qrsdb(pg);
    ASSERT_EQ(first.rc, 0) << show(first);
    EXPECT_EQ(UserDataSource::value("RDPG", "Servername"), "db.example");
    EXPECT_EQ(UserDataSource::value("RDPG", "Port"), "5433");
    EXPECT_EQ(qrsdb(pg).rc, 0);  // already as asked

    QStringList other = pg;
    // Only the database value changes, so the refusal can come only from a source that already
    // exists with different settings.
    other[other.indexOf("radius")] = "elsewhere";
    const ToolRun refused = qrsdb(other);
    EXPECT_EQ(refused.rc, 3) << show(refused);
    EXPECT_TRUE(refused.err.contains("left unchanged")) << show(refused);
    EXPECT_EQ(UserDataSource::value("RDPG", "Database"), "radius");

    const ToolRun help = qrsdb({"--help"});
    EXPECT_TRUE(help.out.contains("--server HOST")) << show(help);
    EXPECT_TRUE(help.out.contains("move-to-postgresql")) << show(help);
}

// Where register-dsn writes: root's own odbc.ini is out of the services'
// reach, so root writes the system one; a user writes their own, which
// shadows a system data source of the same name.
TEST(RegisterDsn, WritesWhereTheProgramsThatNeedItLook)
{
    // A scratch directory holds its own system ini directory and home; it is cleared first, so
    // earlier runs leave nothing behind.
    const QString dir = TestEnv::workDir() + "/dsn-scope";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir + "/sys");
    QDir().mkpath(dir + "/home");
    // The driver list is copied from the test's ODBCSYSINI, so the name SQLite3 still resolves
    // once ODBCSYSINI points into dir.
    QFile::copy(qEnvironmentVariable("ODBCSYSINI") + "/odbcinst.ini", dir + "/sys/odbcinst.ini");
    // Another database that is still there: one whose file is gone is repointed.
    const QByteArray elsewhere = "[RADIUSAccess]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(dir) + "/other.db\n\n";
    {
        QFile db(dir + "/other.db");
        // other.db is created as an empty file, so the system entry names a database that exists.
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        QFile f(dir + "/sys/odbc.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(elsewhere);
    }
    // ODBCSYSINI and HOME point into dir. ODBCINI is removed unless ownIni is set, in which case
    // it names user.ini as the account's own file.
    auto run = [&](bool ownIni) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ODBCSYSINI", dir + "/sys");
        env.insert("HOME", dir + "/home");
        env.remove("ODBCINI");
        if (ownIni) env.insert("ODBCINI", dir + "/user.ini");
        return ToolRun::of("qrsdb", {"register-dsn", "--dsn", "RADIUSAccess", "--driver", "SQLite3", "--database",
                                     dir + "/mine.db"},
                           env);
    };
    auto read = [](const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as an empty string, so the contains() checks simply
        // fail.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    // A second account with a system "RADIUSAccess" naming another database.
    const ToolRun user = run(true);
    EXPECT_EQ(user.rc, 0) << show(user);
    // With ODBCINI set, the source goes into user.ini, the run reports that it shadows the system
    // source, and the system file stays byte for byte as written.
    EXPECT_TRUE(read(dir + "/user.ini").contains("Database=" + dir + "/mine.db")) << show(user);
    EXPECT_TRUE(user.out.contains("takes the place of the system data source")) << show(user);
    EXPECT_EQ(read(dir + "/sys/odbc.ini").toUtf8(), elsewhere);

    const ToolRun plain = run(false);
    // As root the tool writes the system odbc.ini; as any other account it writes HOME/.odbc.ini.
    if (::geteuid() == 0) {
        // The system source names another database: kept, and said so.
        EXPECT_EQ(plain.rc, 3) << show(plain);
        EXPECT_EQ(read(dir + "/sys/odbc.ini").toUtf8(), elsewhere);
        // Its database gone, the system source is this one's now.
        QFile::remove(dir + "/other.db");
        const ToolRun repointed = run(false);
        EXPECT_EQ(repointed.rc, 0) << show(repointed);
        EXPECT_TRUE(repointed.out.contains("which no longer exists")) << show(repointed);
        EXPECT_TRUE(read(dir + "/sys/odbc.ini").contains("Database=" + dir + "/mine.db")) << show(repointed);
        QFile::remove(dir + "/sys/odbc.ini");
        // Under umask 077 a new file would be created 0600. The check below requires 0644, so the
        // tool must set the mode itself. The mask is restored right after the run.
        const mode_t mask = ::umask(077);  // as the set-up script runs it
        const ToolRun fresh = run(false);
        ::umask(mask);
        EXPECT_EQ(fresh.rc, 0) << show(fresh);
        EXPECT_TRUE(read(dir + "/sys/odbc.ini").contains("Database=" + dir + "/mine.db")) << show(fresh);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir + "/sys/odbc.ini").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);  // the services' account reads it
        // root's run wrote nothing under HOME.
        EXPECT_TRUE(read(dir + "/home/.odbc.ini").isEmpty());
    } else {
        EXPECT_EQ(plain.rc, 0) << show(plain);
        EXPECT_TRUE(read(dir + "/home/.odbc.ini").contains("Database=" + dir + "/mine.db")) << show(plain);
    }
}

// The target's connection is cut between two tables: the copy stops with the
// driver's reason, and the users, which go last, are not in the target.
TEST(DatabaseCopier, ATargetLostMidCopyStopsItBeforeTheUsers)
{
    const QString src = populatedInstance("CUTSRC");
    const QString dst = installedDsn(TestDriver::PostgreSQL, "CUTDST");
    const QString database = UserDataSource::value(dst, "Database");
    // Two raw ODBC sessions drive the copier directly, without the tool around it.
    RawOdbcSession from, to;
    from.connectDataSource(src, QString(), QString());
    to.connectDataSource(dst, QString(), QString());
    DatabaseCopier copier;
    // onTable runs after each copied table. When NAS is done, every other backend on the target
    // database is terminated, which cuts the copier's connection before the next table.
    copier.onTable = [&](const DatabaseCopier::TableResult& r) {
        if (r.table == "NAS")
            TestEnv::scalar(dst, "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '"
                                     + database + "' AND pid <> pg_backend_pid()");
    };
    try {
        // An empty third argument; the copy is expected to throw RawOdbcError, whose text names
        // ERRUSE2, the table the copier takes up after NAS.
        copier.copy(from, to, {});
        FAIL() << "the copy went on after its connection was cut";
    } catch (const RawOdbcError& e) {
        EXPECT_TRUE(e.text.contains("ERRUSE2")) << e.text.toStdString();
    }
    // The last recorded result is NAS, and its 2 rows stay in the target, while ERRUSE2 and
    // LOGONAME hold none.
    EXPECT_EQ(copier.results().last().table, "NAS");
    EXPECT_EQ(count(dst, "NAS"), "2");
    EXPECT_EQ(count(dst, "ERRUSE2"), "0");
    EXPECT_EQ(count(dst, "LOGONAME"), "0");
}
