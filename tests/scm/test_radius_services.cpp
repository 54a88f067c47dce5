// The two RADIUS service programs as the manager runs them: at rest they use
// no processor, and a start that fails leaves its reason where the
// administrator looks.
#include "ConfigValues.h"
#include "ManagerTest.h"
#include "SvcMgrHarness.h"
#include "SystemMessages.h"
#include "TNewReg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string show(const ProcResult& r) { return (r.out + r.err).toStdString(); }

struct Program {
    const char* exe;
    const char* name;
    bool authentication;
};
const Program Auth{"authsvc", "RADIUS Authentication", true};
const Program Acct{"acctsvc", "RADIUS Accounting", false};

// User and system processor time of a process so far, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    // The command name is in parentheses; utime and stime are the 12th and 13th fields after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

void setThreads(const Program& p, int threads)
{
    TNewReg reg(p.authentication ? ConfigFamily::AuthService : ConfigFamily::AcctService);
    const ConfigValue& v = p.authentication ? ConfigValues::AuthThreads : ConfigValues::AcctThreads;
    reg.WriteInteger(v.sectionName(), v.identName(), threads);
}

void installAndStart(SvcMgrHarness& mgr, const Program& p)
{
    ASSERT_EQ(mgr.run(QString::fromLatin1(p.exe), {QStringLiteral("-install")}).exitCode, 0);
    const ProcResult r = mgr.qrssc({QStringLiteral("start"), QString::fromLatin1(p.name)});
    ASSERT_EQ(r.exitCode, 0) << show(r);
}
}  // namespace

// ---------------------------------------------------------------- at rest

struct IdleCase {
    const char* label;
    Program program;
    int threads;
};
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.label; }

class IdleService : public ManagerTest, public ::testing::WithParamInterface<IdleCase> {};

// A receiver that never sleeps shows as a whole processor; the bound is far
// above what a sleeping one uses, so a busy machine cannot fail it.
TEST_P(IdleService, UsesNoProcessorAndStillStopsInTime)
{
    const IdleCase& c = GetParam();
    const QString name = QString::fromLatin1(c.program.name);
    mgr.setUdpPort(c.program.authentication, SvcMgrHarness::freeUdpPort());
    setThreads(c.program, c.threads);
    ASSERT_NO_FATAL_FAILURE(installAndStart(mgr, c.program));
    ASSERT_TRUE(mgr.waitForState(name, Scm::Running));
    const qint64 pid = mgr.lastStartedPid(name);
    ASSERT_GT(pid, 0);
    QThread::msleep(500);  // past its start-up work

    constexpr int MeasureMs = 3000;
    QElapsedTimer t;
    t.start();
    const qint64 before = cpuTicks(pid);
    QThread::msleep(MeasureMs);
    const qint64 used = cpuTicks(pid) - before;
    const double percent = 100.0 * double(used) / double(::sysconf(_SC_CLK_TCK)) / (double(t.elapsed()) / 1000.0);
    ASSERT_GE(before, 0);
    EXPECT_LT(percent, 10.0) << c.label << " used " << percent << "% of a processor while idle";

    QElapsedTimer stopping;
    stopping.start();
    const ProcResult r = mgr.qrssc({QStringLiteral("stop"), name});
    EXPECT_EQ(r.exitCode, 0) << show(r);
    EXPECT_TRUE(mgr.waitForState(name, Scm::Stopped, 10000));
    EXPECT_LT(stopping.elapsed(), 10000);
}

INSTANTIATE_TEST_SUITE_P(Programs, IdleService,
                         ::testing::Values(IdleCase{"AuthOneThread", Auth, 1}, IdleCase{"AuthFourThreads", Auth, 4},
                                           IdleCase{"AcctOneThread", Acct, 1}, IdleCase{"AcctFourThreads", Acct, 4}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- a key that cannot be read

struct UnreadableCase {
    const char* label;
    std::function<void(const QString& hive)> spoil;
    const char* why;  // what the log says is wrong with the file
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.label; }

void overwrite(const QString& file, const QByteArray& content)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    f.write(content);
}

class UnreadableKey : public ManagerTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Defaults in place of the administrator's port, log switches and checks
// would be a silent downgrade: the service stops with the file and the reason.
TEST_P(UnreadableKey, ServiceRefusesToStartAndSaysWhy)
{
    const UnreadableCase& c = GetParam();
    for (const Program& p : {Auth, Acct}) {
        SCOPED_TRACE(p.exe);
        const QString name = QString::fromLatin1(p.name);
        mgr.setUdpPort(p.authentication, SvcMgrHarness::freeUdpPort());
        const QString hive = mgr.instanceDir() + QStringLiteral("/registry/HKLM.hive");
        ASSERT_TRUE(QFile::exists(hive));
        ASSERT_NO_FATAL_FAILURE(c.spoil(hive));
        ASSERT_NO_FATAL_FAILURE(installAndStart(mgr, p));
        Scm::ServiceStatus s;
        EXPECT_TRUE(mgr.waitForState(name, Scm::Stopped, 10000, &s)) << s.currentState;
        EXPECT_EQ(s.win32ExitCode, SysErr::ServiceSpecificError);
        EXPECT_EQ(s.serviceSpecificExitCode, SysErr::CantReadKey);
        const QString log = mgr.readFile(QString::fromLatin1(p.exe) + QStringLiteral(".log"));
        EXPECT_TRUE(log.contains(QStringLiteral("%1 cannot start: cannot read the service's registry key: ").arg(name)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(hive)) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.why))) << log.toStdString();
        QFile::remove(hive);  // the next program's port goes into a fresh hive
        mgr.qrssc({QStringLiteral("stop"), name});
    }
}

const QByteArray HiveHead = R"({"format":"quillmarsh-registry-hive","root":"HKEY_LOCAL_MACHINE",)";

INSTANTIATE_TEST_SUITE_P(
    Hives, UnreadableKey,
    ::testing::Values(
        UnreadableCase{"NoFormatVersion", [](const QString& f) { overwrite(f, HiveHead + R"("key":{}})"); },
                       "it has no valid format version"},
        UnreadableCase{"Damaged",
                       [](const QString& f) { overwrite(f, HiveHead + R"("version":1,"key":{"subkeys":[{"na)"); },
                       "is damaged: bad syntax"},
        UnreadableCase{"TooDeep",
                       [](const QString& f) {
                           QByteArray key = "{}";
                           for (int i = 0; i < 600; ++i) key = R"({"name":"K","subkeys":[)" + key + "]}";
                           overwrite(f, HiveHead + R"("version":1,"key":{"subkeys":[)" + key + "]}}");
                       },
                       "is damaged: bad syntax"},
        UnreadableCase{"TooLarge",
                       [](const QString& f) {
                           QFile in(f);
                           ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                           overwrite(f, in.readAll() + QByteArray(17 << 20, ' '));
                       },
                       "more than a hive may hold"},
        UnreadableCase{"ClosedToTheService",
                       [](const QString& f) { ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::Permissions())); },
                       "Permission denied"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- no log of its own

struct NoLogCase {
    const char* label;
    bool needsRoot;  // the services run under another account only for root's manager
    // Makes the service's own log unusable; returns what the service then cannot write.
    std::function<QString(SvcMgrHarness& mgr)> closeLog;
    const char* reason;   // why the start failed, as the service says it
    const char* codes;    // the exit as the manager logs it
};
void PrintTo(const NoLogCase& c, std::ostream* os) { *os << c.label; }

class NoLog : public ManagerTest, public ::testing::WithParamInterface<NoLogCase> {};

// A service that cannot write its log and cannot start leaves its reason in
// the manager's log, followed by its exit.
TEST_P(NoLog, TheReasonAStartFailedIsInTheManagersLog)
{
    const NoLogCase& c = GetParam();
    QString why;
    if (c.needsRoot && (::geteuid() != 0 || SvcMgrHarness::servicesAccount(&why).isEmpty()))
        GTEST_SKIP() << "needs root and the services' account: " << why.toStdString();
    // Started with its port taken, so it fails after it has tried to log.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    mgr.setUdpPort(true, holder.localPort());
    const QString unwritable = c.closeLog(mgr);
    ASSERT_NO_FATAL_FAILURE(installAndStart(mgr, Auth));
    ASSERT_TRUE(mgr.waitForState(QString::fromLatin1(Auth.name), Scm::Stopped));
    ::chmod(QFile::encodeName(mgr.instanceDir()).constData(), 01770);
    // The service reports Stopped before its process is gone and its end is logged.
    QString log;
    QElapsedTimer waited;
    waited.start();
    do {
        log = mgr.readFile(QStringLiteral("svcmgr.log"));
        if (log.contains(QStringLiteral("RADIUS Authentication ended ("))) break;
        QThread::msleep(25);
    } while (waited.elapsed() < 10000);
    const QString wrote = QStringLiteral("RADIUS Authentication wrote: RADIUS Authentication cannot start: ");
    const QString reason = QString::fromLatin1(c.reason).replace(QStringLiteral("%1"), QString::number(holder.localPort()));
    EXPECT_TRUE(log.contains(wrote + reason)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(cannot write %1: ").arg(unwritable))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("RADIUS Authentication ended (exit 1), exit code %1").arg(c.codes)))
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Services, NoLog,
    ::testing::Values(
        NoLogCase{"LogIsAFolder", false,
                  [](SvcMgrHarness& mgr) {
                      const QString log = mgr.instanceDir() + QStringLiteral("/authsvc.log");
                      QDir().mkpath(log);
                      return log;
                  },
                  "cannot use UDP port %1", "1066/10048"},
        NoLogCase{"InstanceClosedToTheService", true,
                  [](SvcMgrHarness& mgr) {
                      ::chmod(QFile::encodeName(mgr.instanceDir()).constData(), 0700);
                      return mgr.instanceDir() + QStringLiteral("/authsvc.log");
                  },
                  "cannot read the service's registry key: Cannot read the registry hive", "1066/1012"}),
    [](const auto& info) { return std::string(info.param.label); });
