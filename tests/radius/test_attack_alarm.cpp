// The attack alarm: the errors of each check period against the threshold,
// a mail to a real SMTP server (Debian's aiosmtpd) on the alarm's own
// thread, a page to a modem simulator through our paging library, and a
// mail server that never answers holding up nothing.
#include "Clock.h"
#include "ComPortMap.h"
#include "ModemSimulator.h"
#include "RadiusAttackAlarm.h"
#include "Registry.h"
#include "SmtpSink.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace {
// One minute in the clock's milliseconds, so period ends can be written as multiples of it.
constexpr qint64 MinuteMs = 60000;
// The two sources as IPv4 integers, as `noteError` takes them; the alarm reports them back as
// dotted text.
const quint32 Attacker = QHostAddress(QStringLiteral("10.0.0.1")).toIPv4Address();
const quint32 Other = QHostAddress(QStringLiteral("10.0.0.2")).toIPv4Address();

// Settings shared by every alarm test: a 5-minute check period, a threshold of 10 errors and a
// mail receiver on the local host. Only the alarm type varies; tests that mail set the port
// themselves.
RadiusSettings alarmSettings(int type)
{
    RadiusSettings s;
    s.attackCheckMinutes = 5;
    s.attackThreshold = 10;
    s.alarmType = type;
    s.mailTo = QStringLiteral("admin@example.org");
    s.mailServer = QStringLiteral("127.0.0.1");
    return s;
}
}  // namespace

TEST(AttackAlarm, OnePeriodsErrorsAgainstTheThreshold)
{
    struct Case {
        const char* name;
        int attacker, other;  // errors noted in the period
        qint64 checkedAfterMs;
        bool alarm;
    };
    // Worked numbers against the threshold of 10: 6+3 = 9 stays quiet, 7+3 = 10 raises, so the
    // threshold counts as reached when equal. 30 errors checked 1 ms before the 5-minute mark
    // raise nothing, because the period is not over yet.
    const Case cases[] = {
        {"below the threshold", 6, 3, 5 * MinuteMs, false},
        {"at the threshold", 7, 3, 5 * MinuteMs, true},
        {"period not over yet", 30, 0, 5 * MinuteMs - 1, false},
        {"well above", 40, 2, 6 * MinuteMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh alarm for each case, with no logger, so no case inherits another's counts or
        // period start.
        const RadiusSettings s = alarmSettings(RadiusAttackAlarm::Beep);
        RadiusAttackAlarm alarm(s, nullptr);
        // The period begins at the time of the first `endPeriod` call, here 0 ms, so every
        // `checkedAfterMs` is measured from that call.
        EXPECT_FALSE(alarm.endPeriod(0)) << "the first look starts the period";
        for (int i = 0; i < c.attacker; ++i) alarm.noteError(Attacker);
        for (int i = 0; i < c.other; ++i) alarm.noteError(Other);
        // The result is empty when there is no alarm; otherwise it carries the total and the
        // per-source counts.
        const auto raised = alarm.endPeriod(c.checkedAfterMs);
        ASSERT_EQ(bool(raised), c.alarm);
        if (!raised) continue;
        EXPECT_EQ(raised->errors, quint64(c.attacker + c.other));
        ASSERT_FALSE(raised->sources.isEmpty());
        // In both alarm cases the attacker has the larger count, and the test expects it as the
        // first source.
        EXPECT_EQ(raised->sources.first(), qMakePair(QStringLiteral("10.0.0.1"), quint64(c.attacker)));
        // The next period starts empty: no second alarm for the same errors.
        EXPECT_FALSE(alarm.endPeriod(c.checkedAfterMs + 5 * MinuteMs));
    }
}

class AttackAlarmThread : public ::testing::Test {
protected:
    // `Clock::setInstance` makes the alarm's thread read the manual clock. Resetting it in
    // `TearDown` matters because the clock is a member and dies with the fixture.
    void SetUp() override { Clock::setInstance(&clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    // The service log: lines written by the alarm's thread.
    std::function<void(const QString&)> logger()
    {
        // The alarm's thread calls this, so every append is made under the mutex that `logged`
        // also takes.
        return [this](const QString& line) {
            std::lock_guard<std::mutex> l(logMutex);
            log << line;
        };
    }
    QStringList logged(const QString& part)
    {
        std::lock_guard<std::mutex> l(logMutex);
        // `filter("")` matches every line, which is how the failure messages print the whole log.
        return log.filter(part);
    }
    ManualClock clock;
    std::mutex logMutex;
    QStringList log;
};

TEST_F(AttackAlarmThread, ABurstOverTheThresholdSendsExactlyOneMail)
{
    SmtpSink sink;
    QString error;
    ASSERT_TRUE(sink.start(&error)) << error.toStdString();
    RadiusSettings s = alarmSettings(RadiusAttackAlarm::Mail);
    s.mailPort = sink.port();
    // The logger must outlive the alarm's thread, and the fixture's members do.
    RadiusAttackAlarm alarm(s, logger());
    alarm.start();
    for (int i = 0; i < 12; ++i) alarm.noteError(Attacker);
    alarm.noteError(Other);
    // Only the manual clock moves; the alarm's own polling thread notices that the period has
    // ended and sends the mail.
    clock.advance(5 * MinuteMs);

    SmtpSink::Message got;
    // Waits up to 10 s for the first message. On failure it prints everything the alarm logged.
    ASSERT_TRUE(sink.message(1, &got, 10000)) << logged("").join('\n').toStdString();
    const QString text = QString::fromUtf8(got.data);
    // 13 errors in total against the threshold of 10: twelve from the attacker and one from the
    // other source.
    EXPECT_TRUE(text.contains(QStringLiteral("Subject:  ") + alarm.subject())) << text.toStdString();
    EXPECT_TRUE(text.contains("counted 13 errors in the last 5 minute(s)")) << text.toStdString();
    EXPECT_TRUE(text.contains("10.0.0.1  12")) << text.toStdString();
    EXPECT_TRUE(text.contains("10.0.0.2  1")) << text.toStdString();
    EXPECT_EQ(got.envelope.value(1), "admin@example.org");

    // Two seconds of the alarm's own polling in the next period: nothing more.
    alarm.noteError(Attacker);
    // Two poll intervals of the alarm thread with the clock unchanged. The new period has not
    // ended, so the one extra error must not raise anything.
    QThread::msleep(2 * RadiusAttackAlarm::PollMs);
    alarm.stop();
    EXPECT_FALSE(sink.message(2, &got, 500));
    // Exactly one log line for the 13-error alarm proves that the mail was sent once.
    EXPECT_EQ(logged("Attack alarm: 13 errors").size(), 1) << logged("").join('\n').toStdString();
}

TEST_F(AttackAlarmThread, AMailServerThatNeverAnswersHoldsUpNothing)
{
    // Connections are taken by the kernel and never greeted.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // `All` raises every kind of alarm. The last check shows the mail is tried before the page.
    RadiusSettings s = alarmSettings(RadiusAttackAlarm::All);
    s.mailPort = silent.serverPort();
    RadiusAttackAlarm alarm(s, logger());
    alarm.start();
    for (int i = 0; i < 20; ++i) alarm.noteError(Attacker);
    clock.advance(5 * MinuteMs);
    // Proves that the alarm's thread has reached the connect step before the timing checks below.
    ASSERT_TRUE(silent.waitForNewConnection(10000)) << "the alarm tries to mail";

    // Errors are still counted at once while the mail waits.
    QElapsedTimer t;
    t.start();
    // 10,000 notes in under a second show that noting an error does not wait on the thread that is
    // blocked in the mail.
    for (int i = 0; i < 10000; ++i) alarm.noteError(Other);
    EXPECT_LT(t.elapsed(), 1000);
    t.restart();
    alarm.stop();
    // The stop must return within 3 s even though the silent server never greets.
    EXPECT_LT(t.elapsed(), 3000) << "a stop cancels the mail in progress";
    EXPECT_EQ(logged("cannot mail the attack alarm").size(), 1) << logged("").join('\n').toStdString();
    // Since the stop came while the mail was still pending, the page was never attempted.
    EXPECT_EQ(logged("cannot page the attack alarm").size(), 0) << "the stop came before the page";
}

TEST_F(AttackAlarmThread, ABurstOverTheThresholdSendsOnePageThroughTheModem)
{
    ModemSimulator modem;
    Registry reg;
    // Maps COM3 to the simulator's pseudo-terminal in this registry object, so the `COM3` below
    // resolves to the simulator.
    ComPortMap::setDevice(reg, 3, QString::fromStdString(modem.slavePath()));
    RadiusSettings s = alarmSettings(RadiusAttackAlarm::Page);
    s.pagerNumber = QStringLiteral("4711");
    s.pagerServiceNumber = QStringLiteral("555-0100");
    s.modemPort = QStringLiteral("COM3");
    s.modemBaud = QStringLiteral("1200");
    RadiusAttackAlarm alarm(s, logger());
    // The paging library is loaded from the test build directory.
    alarm.PagingLibraryPath = TestEnv::binDir() + QStringLiteral("/libpowerp32.so");
    alarm.start();
    for (int i = 0; i < 12; ++i) alarm.noteError(Attacker);
    clock.advance(5 * MinuteMs);

    QElapsedTimer t;
    t.start();
    // Polls every 50 ms, for up to 20 s, until the page either succeeds or is logged as failed.
    while (logged("attack alarm paged").isEmpty() && logged("cannot page").isEmpty() && t.elapsed() < 20000)
        QThread::msleep(50);
    alarm.stop();
    ASSERT_EQ(logged("attack alarm paged to 4711").size(), 1) << logged("").join('\n').toStdString();
    const ModemSimulator::Record r = modem.record();
    // The simulator records one pager id and one message, so the page went out exactly once.
    EXPECT_EQ(r.pagerIds, std::vector<std::string>{"4711"});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "RADIUS Server Alert, Attack Active!");
}
