// The qrsdb tool and the instance set-up script, run as real processes.
#include "OdbcProbe.h"
#include "SchemaTestSupport.h"
#include "TestAccount.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// rc stays -1 when the run timed out or did not end with a normal exit.
struct ProcessRun {
    int rc = -1;
    QString out, err;
};

// Waits up to 120000 ms, that is 2 minutes. On a timeout the process is killed and awaited again,
// and the result carries err "timed out" with rc -1 and no output. Both streams are read only
// after the process has exited.
ProcessRun runProgram(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crash exit gives -1 instead of an exit code, so any comparison with 0, 1 or 2 fails.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the qrsdb binary from the build's bin directory with the test's own environment.
ProcessRun qrsdb(const QStringList& args) { return runProgram(TestEnv::binDir() + "/qrsdb", args); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as a missing file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // ASSERT in a void helper returns from the helper only; the calling test carries on after a
    // failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}
}  // namespace

class QrsDb : public ::testing::TestWithParam<TestDriver> {};

// The first create builds the tables and seeds ATTDB. The second finds nothing to do, says "up to
// date" and writes nothing to standard error.
TEST_P(QrsDb, CreatesOnADataSourceOnceAndThenReportsUpToDate)
{
    const QString dsn = freshDsn(GetParam(), "TOOL");
    const ProcessRun first = qrsdb({"create", "--dsn", dsn});
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("created tables")) << first.out.toStdString();
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT ATTName FROM ATTDB WHERE ATTID = 2"), "USER-PASSWORD");

    const ProcessRun second = qrsdb({"create", "--dsn", dsn});
    EXPECT_EQ(second.rc, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("up to date")) << second.out.toStdString();
    EXPECT_TRUE(second.err.isEmpty()) << second.err.toStdString();
}

// The lambda gives each instantiation the driver's name as a suffix.
INSTANTIATE_TEST_SUITE_P(Drivers, QrsDb, ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });

TEST(QrsDbTool, FailureShowsTheDriverDiagnostic)
{
    const ProcessRun r = qrsdb({"create", "--dsn", "NO_SUCH_SOURCE"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("NO_SUCH_SOURCE")) << r.err.toStdString();
    // IM002 means the driver manager found no such data source.
    EXPECT_TRUE(r.err.contains("IM002")) << r.err.toStdString();  // the driver manager's own state

    // A wrong password is reported, and never echoed back.
    const ProcessRun c = qrsdb({"create", "--connect", "Driver=NoSuchDriver;Database=/x;PWD=hunter2"});
    EXPECT_EQ(c.rc, 1);
    EXPECT_FALSE(c.err.contains("hunter2")) << c.err.toStdString();
}

TEST(QrsDbTool, WrongUsageExitsWithTwo)
{
    // Each case must exit 2 with a usage line: no command, an unknown command, create without a
    // source, --dsn without a value, both --dsn and --connect, --user with --connect, register-dsn
    // without a driver or database, an --option value of novalue, write-defaults without --dir,
    // and an unknown instance-dir flag.
    const QList<QStringList> cases = {
        {},
        {"frobnicate"},
        {"create"},
        {"create", "--dsn"},
        {"create", "--dsn", "A", "--connect", "B"},
        {"create", "--connect", "B", "--user", "u"},
        {"register-dsn", "--dsn", "X"},
        {"register-dsn", "--dsn", "X", "--driver", "d", "--database", "f", "--option", "novalue"},
        {"write-defaults"},
        {"instance-dir", "--bogus"},
    };
    for (const QStringList& args : cases) {
        const ProcessRun r = qrsdb(args);
        EXPECT_EQ(r.rc, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << args.join(' ').toStdString();
    }
}

TEST(QrsDbTool, DefaultFilesAreWrittenOnlyWhenMissing)
{
    const QString dir = TestEnv::workDir() + "/defaults";
    QDir().mkpath(dir);
    // An existing default file with its own content, which the run must keep.
    writeFile(dir + "/nonattr.txt", "MY-OWN\n");

    const ProcessRun r = qrsdb({"write-defaults", "--dir", dir});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + "/blocked.txt"));
    EXPECT_EQ(QFileInfo(dir + "/blocked.txt").size(), 0);
    EXPECT_EQ(readAll(dir + "/nonattr.txt"), QByteArray("MY-OWN\n"));

    // The run is handed a directory two levels deep that does not exist. It exits 1 with "Cannot
    // write", so write-defaults does not create missing parent directories.
    const ProcessRun bad = qrsdb({"write-defaults", "--dir", dir + "/missing/deeper"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(bad.err.contains("Cannot write")) << bad.err.toStdString();
}

// The set-up script against a throwaway home: instance directory, database,
// data source and default files; a second run changes nothing.
class SetupInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // root is named after the test, so tests in this fixture never share files. HOME,
        // QRS_INSTANCE_DIR and ODBCINI all point inside it, so the script writes nowhere else.
        root = TestEnv::workDir() + "/setup-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/home");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root + "/home");
        env.insert("QRS_INSTANCE_DIR", root + "/instance");
        env.insert("ODBCINI", root + "/odbc.ini");
        // Root's set-up shares the instance with the services' account: this program's own.
        if (::geteuid() == 0) {
            QString reason;
            // As root, the services' account must exist, since the script hands the instance over
            // to it; the failed ASSERT aborts SetUp with the reason.
            ASSERT_FALSE(TestAccount::get("svc", &reason).isEmpty()) << reason.toStdString();
        }
        env.insert("QRS_SERVICE_ACCOUNT", services());
    }
    static QString services() { return TestAccount::nameFor("svc"); }
    // "mode owner group" of a path, as the set-up sets it.
    static QString modeOf(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
        // Masking with 07777 keeps the setuid, setgid and sticky bits along with the permissions,
        // and the value is printed in octal.
        return QString::number(st.st_mode & 07777, 8) + ' ' + QFileInfo(path).owner() + ' ' + QFileInfo(path).group();
    }
    // What the set-up gives the instance folder and the database.
    static QString instanceMode() { return ::geteuid() == 0 ? "1770 root " + services() : "700 " + me(); }
    static QString databaseMode() { return ::geteuid() == 0 ? "660 " + services() + " root" : "600 " + me(); }
    // Owner and group of the current home directory, which here is the account running the tests.
    static QString me() { return QFileInfo(QDir::homePath()).owner() + ' ' + QFileInfo(QDir::homePath()).group(); }
    // The script receives the bin directory as its one argument and runs with the fixture's
    // environment.
    ProcessRun setup() { return runProgram("bash", {TestEnv::sourceDir() + "/scripts/setup-instance.sh", TestEnv::binDir()}, env); }

    QString root;
    QProcessEnvironment env;
};

TEST_F(SetupInstance, PreparesEverythingAndIsIdempotent)
{
    // A data source of the user's own, already present in odbc.ini.
    const QByteArray other = "[Other]\nDriver=PostgreSQL\nDatabase=elsewhere\n\n";
    writeFile(root + "/odbc.ini", other);

    const ProcessRun first = setup();
    ASSERT_EQ(first.rc, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();

    const QString inst = root + "/instance";
    EXPECT_EQ(modeOf(inst), instanceMode());
    EXPECT_EQ(modeOf(inst + "/radius.db"), databaseMode());
    EXPECT_TRUE(QFileInfo::exists(inst + "/blocked.txt"));
    EXPECT_FALSE(readAll(inst + "/nonattr.txt").isEmpty());

    const QByteArray ini = readAll(root + "/odbc.ini");
    // Existing entries stay in place at the start of the file, with RADIUSAccess written after
    // them.
    EXPECT_TRUE(ini.startsWith(other)) << ini.toStdString();  // the user's own source untouched
    EXPECT_TRUE(ini.contains("[RADIUSAccess]"));
    EXPECT_TRUE(ini.contains("Database=" + (inst + "/radius.db").toUtf8()));
    EXPECT_TRUE(ini.contains("JournalMode=WAL"));
    EXPECT_TRUE(ini.contains("Timeout=10000"));

    // The database behind the data source is seeded; the driver is named by path.
    QString driver;
    // The driver line whose value is an absolute path; mid(7) drops "Driver=".
    for (const QByteArray& line : ini.split('\n'))
        if (line.startsWith("Driver=/")) driver = QString::fromUtf8(line.mid(7));
    ASSERT_TRUE(QFileInfo::exists(driver)) << driver.toStdString();
    {
        // Connects by driver path and database file, bypassing the data source, to check the seed
        // directly.
        OdbcProbe db("Driver=" + driver + ";Database=" + inst + "/radius.db");
        EXPECT_EQ(db.values("SELECT ATTName FROM ATTDB WHERE ATTID = 76"), QStringList({"USER-TOKEN-KEY"}));
    }

    // A user's edit to a default file must survive the second run, and odbc.ini must stay byte for
    // byte the same.
    writeFile(inst + "/nonattr.txt", "KEEP-ME\n");
    const ProcessRun second = setup();
    EXPECT_EQ(second.rc, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.isEmpty()) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("up to date")) << second.out.toStdString();
    EXPECT_EQ(readAll(root + "/odbc.ini"), ini);
    EXPECT_EQ(readAll(inst + "/nonattr.txt"), QByteArray("KEEP-ME\n"));
}

TEST_F(SetupInstance, WrongModesOfAnExistingInstanceAreReportedAndSet)
{
    const QString inst = root + "/instance";
    QDir().mkpath(inst);
    // Modes wider than the set-up wants, which the script must report and then narrow.
    ASSERT_EQ(::chmod(QFile::encodeName(inst).constData(), 0755), 0);
    writeFile(inst + "/radius.db", QByteArray());  // an empty file is an empty SQLite database
    writeFile(inst + "/radius.db-wal", QByteArray());
    for (const char* f : {"/radius.db", "/radius.db-wal"})
        ASSERT_EQ(::chmod(QFile::encodeName(inst + f).constData(), 0644), 0);

    // A user hive an older version shared with the services' group.
    const QString userHive = inst + "/registry/HKCU.hive";
    if (::geteuid() == 0) {
        QDir().mkpath(inst + "/registry");
        writeFile(userHive, "{}");
        // Group read access plus group id 65534 give the hive a shape the set-up must narrow to
        // 600 root root.
        ASSERT_EQ(::chmod(QFile::encodeName(userHive).constData(), 0640), 0);
        ASSERT_EQ(::chown(QFile::encodeName(userHive).constData(), 0, 65534), 0);
    }

    const ProcessRun r = setup();
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    if (::geteuid() == 0) {
        // Each corrected path is reported with its old mode.
        EXPECT_TRUE(r.out.contains(userHive + " had mode 640 ")) << r.out.toStdString();
        EXPECT_EQ(modeOf(userHive), "600 root root");
    }
    EXPECT_TRUE(r.out.contains(inst + " had mode 755 ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(inst + "/radius.db had mode 644 ")) << r.out.toStdString();
    EXPECT_EQ(modeOf(inst), instanceMode());
    EXPECT_EQ(modeOf(inst + "/radius.db"), databaseMode());
    EXPECT_TRUE(r.out.contains(inst + "/radius.db-wal had mode 644 ")) << r.out.toStdString();

    // A link where the database belongs is never followed.
    QFile::remove(inst + "/radius.db-wal");
    // radius.db-wal becomes a symbolic link to odbc.ini. The script must exit 1 instead of
    // changing modes through the link.
    ASSERT_TRUE(QFile::link(root + "/odbc.ini", inst + "/radius.db-wal"));
    const ProcessRun linked = setup();
    EXPECT_EQ(linked.rc, 1);
    EXPECT_TRUE(linked.err.contains("radius.db-wal is a link")) << linked.err.toStdString();
}

TEST(QrsDbTool, APasswordComesFromStandardInputNeverTheCommandLine)
{
    // --password with a value exits 2 with a usage error.
    const ProcessRun refused = qrsdb({"create", "--dsn", "X", "--password", "hunter2"});
    EXPECT_EQ(refused.rc, 2);
    EXPECT_TRUE(refused.err.contains("--password is not taken on the command line")) << refused.err.toStdString();

    QProcess p;
    p.start(TestEnv::binDir() + "/qrsdb",
            {"create", "--connect", "Driver=NoSuchDriver;Database=/x", "--password-stdin"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("hunter2\n");
    // Closing standard input ends the tool's read of the password line.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("cannot create the RADIUS database")) << err.toStdString();
    // The connection fails with exit 1, and the password sent on standard input must not appear in
    // standard error.
    EXPECT_FALSE(err.contains("hunter2")) << err.toStdString();
}

TEST_F(SetupInstance, LeavesADataSourceThatPointsElsewhere)
{
    // A RADIUSAccess entry naming another database, with no trailing blank line; the file must
    // stay byte for byte the same.
    const QByteArray mine = "[RADIUSAccess]\nDriver=PostgreSQL\nDatabase=production\n";
    writeFile(root + "/odbc.ini", mine);

    const ProcessRun r = setup();
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // A warning naming the other database goes to standard error, and the instance's own database
    // is still created.
    EXPECT_TRUE(r.err.contains("points to production")) << r.err.toStdString();
    EXPECT_EQ(readAll(root + "/odbc.ini"), mine);
    EXPECT_TRUE(QFileInfo::exists(root + "/instance/radius.db"));
}

// A data source left by an instance set up earlier: one whose database is
// still there is another instance's and stays; one whose database file is
// gone would only make every program fail to connect, and is made this one's.
TEST_F(SetupInstance, ADataSourceOfAnotherInstanceIsNamedOrRepointedWhenItsDatabaseIsGone)
{
    QString driver;
    {
        QProcess p;
        // The driver path is read from odbc-drivers.sh. Each section header resets the flag, so
        // only a Driver= line under [SQLite3] is taken.
        p.start("bash", {TestEnv::sourceDir() + "/scripts/odbc-drivers.sh"});
        ASSERT_TRUE(p.waitForFinished(20000));
        bool sqlite = false;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith('[')) sqlite = line == "[SQLite3]";
            if (sqlite && line.startsWith("Driver=")) driver = QString::fromUtf8(line.mid(7));
        }
        ASSERT_FALSE(driver.isEmpty());
    }
    const QString mine = root + "/instance/radius.db";
    struct Case {
        const char* label;
        QString database;
        bool repointed;
        QString said;
    };
    QDir().mkpath(root + "/kept");
    // An empty file, so the kept case names a database that exists; the removed case names a path
    // that does not.
    writeFile(root + "/kept/radius.db", QByteArray());
    const QList<Case> cases = {
        {"another instance's database", root + "/kept/radius.db", false,
         QString("qrsdb: warning: Data source \"RADIUSAccess\" already exists and points to %1, not to %2; it was "
                 "left unchanged, so the console and the services use %1.").arg(root + "/kept/radius.db", mine)},
        {"a removed instance's database", root + "/removed/radius.db", true,
         QString("Data source \"RADIUSAccess\" pointed to %1, which no longer exists; it now points to %2.")
             .arg(root + "/removed/radius.db", mine)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stale=kept marks the old section. It must be gone after a repoint, so the section is
        // rewritten whole rather than patched.
        const QByteArray before = "[RADIUSAccess]\nDriver=" + driver.toUtf8() + "\nDatabase=" + c.database.toUtf8()
                                  + "\nStale=kept\n";
        writeFile(root + "/odbc.ini", before);
        const ProcessRun r = setup();
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        // The kept case warns on standard error, while the repoint notice goes to standard output.
        EXPECT_TRUE((c.repointed ? r.out : r.err).contains(c.said)) << r.out.toStdString() << r.err.toStdString();
        const QByteArray after = readAll(root + "/odbc.ini");
        if (c.repointed) {
            EXPECT_TRUE(after.contains("Database=" + mine.toUtf8())) << after.toStdString();
            EXPECT_FALSE(after.contains("Stale=kept")) << after.toStdString();
            EXPECT_TRUE(after.contains("JournalMode=WAL")) << after.toStdString();
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// A second local account on a machine where root's set-up left a system
// "RADIUSAccess" naming root's database: run as that account, the set-up gives
// it a data source of its own for its own database, which its programs then
// open through that name, and leaves the system one as it was.
TEST(SetupInstanceAsAnotherAccount, GivesItItsOwnDataSourceBesideTheSystemOne)
{
    // Creating the second local account needs root, so any other account skips this test.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can create the second local account this test runs as";
    const QString root = TestEnv::workDir() + "/second-account";
    QDir(root).removeRecursively();
    QDir().mkpath(root + "/sys");
    QDir().mkpath(root + "/roots-instance");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ODBCSYSINI") + "/odbcinst.ini", root + "/sys/odbcinst.ini"));
    writeFile(root + "/roots-instance/radius.db", QByteArray());
    const QByteArray system =
        "[RADIUSAccess]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(root) + "/roots-instance/radius.db\n\n";
    writeFile(root + "/sys/odbc.ini", system);
    QString reason;
    // The second account gets its home under root.
    const QString account = TestAccount::get("desk", &reason, root + "/home");
    ASSERT_FALSE(account.isEmpty()) << reason.toStdString();

    // The account's own environment: its home from its account entry, no
    // instance folder or odbc.ini named for it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ODBCSYSINI", root + "/sys");
    // With these removed, the script falls back on paths under the account's own home.
    for (const char* name : {"ODBCINI", "QRS_INSTANCE_DIR", "XDG_DATA_HOME"}) env.remove(name);
    const auto asAccount = [&](const QString& program, const QStringList& args) {
        // runuser -u runs the program as that account with the prepared environment.
        return runProgram("runuser", QStringList{"-u", account, "--", program} + args, env);
    };
    const QString qrsdbPath = TestEnv::binDir() + "/qrsdb";

    const ProcessRun setup =
        asAccount("bash", {TestEnv::sourceDir() + "/scripts/setup-instance.sh", TestEnv::binDir()});
    ASSERT_EQ(setup.rc, 0) << setup.out.toStdString() << setup.err.toStdString();
    // The account's own database, under its home's .local/share.
    const QString own = root + "/home/.local/share/quillmarsh-radius/radius.db";
    EXPECT_TRUE(setup.out.contains("takes the place of the system data source")) << setup.out.toStdString();
    EXPECT_TRUE(readAll(root + "/home/.odbc.ini").contains("Database=" + QFile::encodeName(own)))
        << readAll(root + "/home/.odbc.ini").toStdString();
    EXPECT_EQ(readAll(root + "/sys/odbc.ini"), system);
    EXPECT_EQ(QFileInfo(own).owner(), account);

    const ProcessRun shown = asAccount(qrsdbPath, {"show-database"});
    EXPECT_EQ(shown.rc, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(own)) << shown.out.toStdString();
    // create through RADIUSAccess reports "up to date", so the name reaches the account's own
    // seeded database rather than root's empty one.
    const ProcessRun opened = asAccount(qrsdbPath, {"create", "--dsn", "RADIUSAccess"});
    EXPECT_EQ(opened.rc, 0) << opened.out.toStdString() << opened.err.toStdString();
    EXPECT_TRUE(opened.out.contains("up to date")) << opened.out.toStdString();
    // root's database file stays empty.
    EXPECT_EQ(readAll(root + "/roots-instance/radius.db"), QByteArray());
}
