// Start at boot: the service manager started as the package's systemd unit
// starts it (the unit's program, arguments and environment, its instance and
// runtime folders moved into the test's own; its read-only system, hidden homes,
// no-new-privileges and capability bounding set through unshare and setpriv)
// on an instance prepared by the package's set-up script. Services whose start
// type is automatic start and answer RADIUS, the others stay stopped, and an
// automatic start that fails leaves its reason in the manager's log.
#include "SvcMgrHarness.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace {
const QString Auth = QStringLiteral("RADIUS Authentication");
const QString Acct = QStringLiteral("RADIUS Accounting");
// What the unit names and the test moves into its own folders.
const QString UnitInstance = QStringLiteral("/var/lib/quillmarsh-radius");
const QString UnitRuntime = QStringLiteral("/run/quillmarsh-radius");
const char* const Secret = "boot-secret";

std::string show(const ProcResult& r) { return (r.out + r.err).toStdString(); }

// The parts of the unit that decide how the manager runs.
struct Unit {
    QStringList execStart;
    QMap<QString, QString> environment;
    bool noNewPrivileges = false;
    QStringList capabilities;  // of CapabilityBoundingSet, as setpriv names them
    bool protectSystemStrict = false;
    bool protectHome = false;
    QStringList readWritePaths;
    bool read(const QString& file, QString* error);
};

bool Unit::read(const QString& file, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = file + QStringLiteral(": ") + f.errorString();
        return false;
    }
    const auto yes = [](const QString& v) {
        return QStringList{QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("on"), QStringLiteral("1")}
            .contains(v.toLower());
    };
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
        const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("ExecStart")) {
            execStart = QProcess::splitCommand(value);
        } else if (key == QLatin1String("Environment")) {
            for (const QString& assignment : QProcess::splitCommand(value))
                environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        } else if (key == QLatin1String("NoNewPrivileges")) {
            noNewPrivileges = yes(value);
        } else if (key == QLatin1String("ProtectSystem")) {
            protectSystemStrict = value == QLatin1String("strict");
        } else if (key == QLatin1String("ProtectHome")) {
            protectHome = yes(value);
        } else if (key == QLatin1String("ReadWritePaths")) {
            readWritePaths << value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (key == QLatin1String("CapabilityBoundingSet")) {
            for (const QString& cap : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                capabilities << cap.toLower().remove(QRegularExpression(QStringLiteral("^cap_")));
        }
    }
    if (execStart.isEmpty()) *error = file + QStringLiteral(" has no ExecStart");
    return !execStart.isEmpty();
}

// Run by unshare in a mount namespace of the manager's own: the writable
// folders (up to "--") stay writable, every other mount becomes read-only as
// under ProtectSystem=strict, and with "home" first the homes are hidden as
// under ProtectHome=yes; then the rest of the command line runs.
const char* const ProtectScript = R"(set -e
hide=$1; shift
rw=
while [ "$1" != -- ]; do mount --bind "$1" "$1"; rw="$rw $1"; shift; done
shift
findmnt -rn -o TARGET | while read -r m; do
  case "$m" in /proc|/proc/*|/sys|/sys/*|/dev|/dev/*) continue ;; esac
  for w in $rw; do [ "$m" = "$w" ] && continue 2; done
  mount -o remount,bind,ro "$m"
done
if [ "$hide" = home ]; then
  for h in /home /root /run/user; do [ -d "$h" ] && mount -t tmpfs -o ro,mode=0755 tmpfs "$h"; done
fi
exec "$@")";

QString procStatusField(qint64 pid, const QString& field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':'))) return line.section(QLatin1Char(':'), 1).simplified();
    return QString();
}
}  // namespace

// Members are open to the cases of the failure table.
class BootStart : public ::testing::Test {
public:
    void SetUp() override
    {
        QString why;
        if (::geteuid() != 0) GTEST_SKIP() << "the unit runs the service manager as root";
        account = SvcMgrHarness::servicesAccount(&why);
        if (account.isEmpty()) GTEST_SKIP() << "no account for the services: " << why.toStdString();
        const QString unitFile = TestEnv::sourceDir() + QStringLiteral("/packaging/systemd/quillmarsh-svcmgr.service");
        ASSERT_TRUE(unit.read(unitFile, &why))
            << why.toStdString();

        // The machine's /etc/odbc.ini and odbcinst.ini, as a folder of the test's own.
        etc = TestEnv::workDir() + QStringLiteral("/etc-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        ASSERT_TRUE(QDir().mkpath(etc));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QRS_TESTENV") + QStringLiteral("/odbcsys/odbcinst.ini"),
                                etc + QStringLiteral("/odbcinst.ini")));
        oldSysIni = qgetenv("ODBCSYSINI");
        oldIni = qgetenv("ODBCINI");
        qputenv("ODBCSYSINI", etc.toUtf8());
        qputenv("ODBCINI", (etc + QStringLiteral("/odbc.ini")).toUtf8());

        authPort = SvcMgrHarness::freeUdpPort();
        do acctPort = SvcMgrHarness::freeUdpPort();
        while (acctPort == authPort);
        mgr.setUdpPort(true, authPort);
        mgr.setUdpPort(false, acctPort);
        ASSERT_NO_FATAL_FAILURE(setUpInstance());
        // The driver manager keeps the data source file it read for an earlier
        // test of this program: the database is named as well.
        const QString dsn = QStringLiteral("RADIUSAccess;Database=") + mgr.instanceDir() + QStringLiteral("/radius.db");
        TestEnv::exec(dsn,
                      QStringLiteral("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) "
                                     "VALUES ('127.0.0.1', 'boot nas', '%1', 0, 'Standard RADIUS')")
                          .arg(QLatin1String(Secret)));
        TestEnv::exec(dsn, QStringLiteral("INSERT INTO LOGONAME (LOGONNAME) VALUES ('alice')"));
        TestEnv::exec(dsn,
                      QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                     "VALUES ('alice', 2, 'alice-pw', 0, 1)"));
        // Run again, as an upgrade does: the files the rows made get the instance's modes.
        ASSERT_NO_FATAL_FAILURE(setUpInstance());

        ASSERT_NO_FATAL_FAILURE(startAsTheUnitDoes());
        for (const char* program : {"authsvc", "acctsvc"}) {
            const ProcResult r = mgr.run(QString::fromLatin1(program), {QStringLiteral("-install")});
            ASSERT_EQ(r.exitCode, 0) << show(r);
        }
    }

    void TearDown() override
    {
        mgr.stop();
        if (!etc.isEmpty()) {
            qputenv("ODBCSYSINI", oldSysIni);
            qputenv("ODBCINI", oldIni);
        }
    }

    // The package's set-up, as root with the machine's data source file.
    void setUpInstance()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ODBCINI"));
        env.insert(QStringLiteral("QRS_SERVICE_ACCOUNT"), account);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TestEnv::sourceDir() + QStringLiteral("/scripts/setup-instance.sh"), {TestEnv::binDir()});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }

    // The unit's command line and environment; the test's instance, runtime
    // folder, data source files and services' account stand in for the machine's.
    void startAsTheUnitDoes()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin"));
        const QString runtime = QFileInfo(mgr.socketPath()).path();
        const auto moved = [&](QString path) {
            return path.replace(UnitInstance, mgr.instanceDir()).replace(UnitRuntime, runtime);
        };
        for (auto it = unit.environment.cbegin(); it != unit.environment.cend(); ++it)
            env.insert(it.key(), moved(it.value()));
        env.insert(QStringLiteral("ODBCSYSINI"), etc);
        env.insert(QStringLiteral("QRS_SERVICE_ACCOUNT"), account);

        QStringList command;
        if (unit.protectSystemStrict) {
            // The socket's folder under /tmp stands in for the runtime folder and the private /tmp.
            command << QStringLiteral("unshare") << QStringLiteral("--mount") << QStringLiteral("--propagation")
                    << QStringLiteral("private") << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
                    << QString::fromLatin1(ProtectScript) << QStringLiteral("sh")
                    << (unit.protectHome ? QStringLiteral("home") : QStringLiteral("-")) << QStringLiteral("/tmp");
            for (const QString& path : unit.readWritePaths) command << moved(path);
            command << QStringLiteral("--");
        }
        command << QStringLiteral("setpriv");
        if (unit.noNewPrivileges) command << QStringLiteral("--no-new-privs");
        if (!unit.capabilities.isEmpty())
            command << QStringLiteral("--inh-caps") << QStringLiteral("-all") << QStringLiteral("--bounding-set")
                    << QStringLiteral("-all,+") + unit.capabilities.join(QStringLiteral(",+"));
        command << QStringLiteral("--") << SvcMgrHarness::bin(QFileInfo(unit.execStart.first()).fileName())
                << unit.execStart.mid(1);
        mgr.setCommand(command, env);
        QString error;
        ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    }

    // Stops the manager as systemd does at shutdown and starts it again.
    void reboot()
    {
        mgr.stop();
        ASSERT_NO_FATAL_FAILURE(startAsTheUnitDoes());
    }

    void setStartType(const QString& service, const char* type)
    {
        const ProcResult r =
            mgr.qrssc({QStringLiteral("config"), service, QStringLiteral("start="), QLatin1String(type)});
        ASSERT_EQ(r.exitCode, 0) << show(r);
    }

    // The manager's log once it holds every text, or as it is after 15 s.
    QString managerLogWith(const QStringList& texts) const
    {
        QElapsedTimer t;
        t.start();
        QString log;
        do {
            log = mgr.readFile(QStringLiteral("svcmgr.log"));
            if (std::all_of(texts.cbegin(), texts.cend(), [&log](const QString& s) { return log.contains(s); }))
                break;
            QThread::msleep(50);
        } while (t.elapsed() < 15000);
        return log;
    }

    QString radclientAccess()
    {
        QProcess p;
        p.start(QStringLiteral("radclient"), {QStringLiteral("-x"), QStringLiteral("-r"), QStringLiteral("1"),
                                              QStringLiteral("-t"), QStringLiteral("10"),
                                              QStringLiteral("127.0.0.1:%1").arg(authPort), QStringLiteral("auth"),
                                              QLatin1String(Secret)});
        p.write("User-Name = \"alice\"\nUser-Password = \"alice-pw\"\n");
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    SvcMgrHarness mgr;
    Unit unit;
    QString account;
    QString etc;
    QByteArray oldSysIni, oldIni;
    int authPort = 0;
    int acctPort = 0;
};

TEST_F(BootStart, AutomaticServiceStartsAndAnswersDemandServiceStaysStopped)
{
    ASSERT_NO_FATAL_FAILURE(setStartType(Auth, "auto"));
    ASSERT_NO_FATAL_FAILURE(reboot());

    Scm::ServiceStatus s;
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running, 20000, &s))
        << s.currentState << "\n" << mgr.readFile(QStringLiteral("svcmgr.log")).toStdString()
        << mgr.readFile(QStringLiteral("authsvc.log")).toStdString();
    const QString reply = radclientAccess();
    EXPECT_TRUE(reply.contains(QStringLiteral("Received Access-Accept")))
        << reply.toStdString() << mgr.readFile(QStringLiteral("authsvc.log")).toStdString();

    // The service runs under its own account, without a capability left.
    const qint64 pid = mgr.lastStartedPid(Auth);
    ASSERT_GT(pid, 0);
    const passwd* pw = ::getpwnam(account.toUtf8().constData());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(procStatusField(pid, QStringLiteral("Uid")).section(QLatin1Char(' '), 0, 0), QString::number(pw->pw_uid));
    EXPECT_EQ(procStatusField(pid, QStringLiteral("CapEff")), QStringLiteral("0000000000000000"));
    if (unit.protectSystemStrict) {
        // It ran with the system read-only, as the unit has it.
        QFile mounts(QStringLiteral("/proc/%1/mountinfo").arg(pid));
        ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
        const QRegularExpression rootMount(QStringLiteral("^\\S+ \\S+ \\S+ \\S+ / (\\S+)"),
                                           QRegularExpression::MultilineOption);
        const auto m = rootMount.match(QString::fromUtf8(mounts.readAll()));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_TRUE(m.captured(1).split(QLatin1Char(',')).contains(QStringLiteral("ro")))
            << m.captured(0).toStdString();
    }

    EXPECT_EQ(mgr.status(Acct).currentState, Scm::Stopped);
    EXPECT_EQ(mgr.lastStartedPid(Acct), 0) << "the demand service was started";
}

struct FailedStartCase {
    const char* label;
    // Spoils the accounting service's next start; returns what stays spoiled
    // until the test ends (a held port, say).
    std::function<std::shared_ptr<void>(BootStart& test, int acctPort)> spoil;
    QStringList logged;  // in the manager's log; %1 is the accounting port
};
void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.label; }

class FailedBootStart : public BootStart, public ::testing::WithParamInterface<FailedStartCase> {};

// One failing automatic service keeps neither the manager nor the other
// automatic service from starting.
TEST_P(FailedBootStart, ReasonIsInTheManagersLog)
{
    const FailedStartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(setStartType(Auth, "auto"));
    ASSERT_NO_FATAL_FAILURE(setStartType(Acct, "auto"));
    const std::shared_ptr<void> held = c.spoil(*this, acctPort);
    ASSERT_NO_FATAL_FAILURE(reboot());

    QStringList expected;
    for (const QString& text : c.logged)
        expected << QString(text).replace(QStringLiteral("%1"), QString::number(acctPort));
    const QString log = managerLogWith(expected);
    for (const QString& text : expected)
        EXPECT_TRUE(log.contains(text)) << text.toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(mgr.waitForState(Acct, Scm::Stopped, 10000));
    EXPECT_TRUE(mgr.waitForState(Auth, Scm::Running, 20000)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedBootStart,
    ::testing::Values(
        // Another RADIUS server holds the accounting port.
        FailedStartCase{"PortTaken",
                        [](BootStart&, int port) -> std::shared_ptr<void> {
                            auto holder = std::make_shared<QUdpSocket>();
                            EXPECT_TRUE(holder->bind(QHostAddress::AnyIPv4, quint16(port)));
                            return holder;
                        },
                        {QStringLiteral("RADIUS Accounting wrote: "
                                        "RADIUS Accounting cannot start: cannot use UDP port %1"),
                         QStringLiteral("RADIUS Accounting ended (exit 1), exit code 1066/10048")}},
        // The account it is to run under is gone.
        FailedStartCase{"AccountMissing",
                        [](BootStart& test, int) -> std::shared_ptr<void> {
                            const ProcResult r = test.mgr.qrssc({QStringLiteral("config"), Acct, QStringLiteral("obj="),
                                                                 QStringLiteral("qrs-no-such-account")});
                            EXPECT_EQ(r.exitCode, 0) << show(r);
                            return nullptr;
                        },
                        {QStringLiteral("for RADIUS Accounting"), QStringLiteral("qrs-no-such-account"),
                         QStringLiteral("automatic start of RADIUS Accounting failed: "
                                        "The service did not start due to a logon failure. (error 1069)")}}),
    [](const auto& info) { return std::string(info.param.label); });
