// The serial port on a pseudo-terminal pair. A Linux pty forces 8 data bits
// without parity and has no modem-control lines, so only the speed, the flow
// control flags and raw mode can be checked here, and RTS not at all.
#include "ComPortMap.h"
#include "Clock.h"
#include "ECommError.h"
#include "PtyPair.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "T_QCCom32.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <termios.h>

namespace {

// Manual time that lets the kernel move bytes through the pty while a read waits.
struct PtyClock : ManualClock {
    PtyClock()
    {
        // Each simulated sleep also lets 200 microseconds of real time pass, so bytes written to
        // the master can arrive while a read loops on the manual clock.
        onSleep = [](int) { QThread::usleep(200); };
        Clock::setInstance(this);
    }
    ~PtyClock() override { Clock::setInstance(nullptr); }
};

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        com.ShowErrors = false;
        com.setPort(2);
        // Port 2 is the slave and every other port is a path that does not exist, so changing
        // ports makes the reopen fail. Counting the lookups shows whether a change reopened the
        // line at all.
        com.DeviceOf = [this](int port) {
            ++deviceLookups;
            return port == 2 ? pty.slavePath() : QStringLiteral("/nonexistent/tty%1").arg(port);
        };
        ASSERT_TRUE(com.Open()) << com.LastError().toStdString();
    }

    // Waits (really) until n bytes have come through to the port.
    bool waitFor(int n)
    {
        // This waits up to 200 times 5 ms, about one second of real time, for the kernel to carry
        // the bytes across.
        for (int i = 0; i < 200 && com.InCount() < n; ++i) QThread::msleep(5);
        return com.InCount() >= n;
    }

    // Members are built in this order and destroyed in reverse: the port closes first, then the
    // pty master, and the clock is uninstalled last.
    PtyClock clock;
    PtyPair pty;
    T_QCCom32 com;
    int deviceLookups = 0;
};

TEST_F(SerialPort, ReadWithoutTerminatorTakesWhatIsWaitingAndNeverWaits)
{
    // A non-empty start shows that a read with nothing waiting clears the text.
    QByteArray text = "old";
    com.Read(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(clock.totalSlept(), 0);

    pty.send(QByteArray("ab\0cd", 5));
    ASSERT_TRUE(waitFor(5));
    com.Read(text);
    // Everything waiting was taken from the port, so the bytes after the NUL are dropped as well.
    EXPECT_EQ(text, QByteArray("ab"));  // a NUL ends the response
    EXPECT_EQ(com.InCount(), 0);
}

TEST_F(SerialPort, TerminatorLeavesTheBytesAfterItQueued)
{
    // The bytes are sent before the terminator is set, so they may already be waiting when the
    // read starts.
    pty.send("ab\ncd");
    com.EndOfResponse = "\n";
    QByteArray text;
    com.Read(text);
    EXPECT_EQ(text, QByteArray("ab\n"));
    // Only what follows the terminator, cd, is left for a later read.
    EXPECT_TRUE(waitFor(2));
    EXPECT_EQ(com.InCount(), 2);
    EXPECT_FALSE(com.TimedOut());
    EXPECT_FALSE(com.InUse());
}

TEST_F(SerialPort, TerminatorFoundAnywhereInTheTextAcrossSeveralArrivals)
{
    com.EndOfResponse = "Locked  ";
    com.setResponseTime(2000);
    int sleeps = 0;
    // The terminator is split across two arrivals, sent on the third and the tenth sleep. The read
    // still stops right after it, so yy is not taken.
    clock.onSleep = [&](int) {
        if (++sleeps == 3) pty.send("xxLoc");
        if (sleeps == 10) pty.send("ked  yy");
        QThread::usleep(200);
    };
    QByteArray text;
    com.Read(text);
    EXPECT_EQ(text, QByteArray("xxLocked  "));
}

TEST_F(SerialPort, TimeoutWithoutBoxesRaisesAfterTheResponseTime)
{
    com.EndOfResponse = "OK";
    // ShowErrors is off from SetUp, so the time-out is thrown instead of shown. The elapsed time
    // is on the manual clock, so the bounds are simulated time.
    com.setResponseTime(1500);
    int timeouts = 0;
    com.OnTimeout = [&](T_QCCom32* sender) {
        EXPECT_EQ(sender, &com);
        ++timeouts;
    };
    pty.send("partial");
    QByteArray text;
    const qint64 start = clock.nowMs();
    try {
        com.Read(text);
        FAIL() << "no time-out";
    } catch (const ECommError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Timed out waiting for data from comm port"));
    }
    EXPECT_GE(clock.nowMs() - start, 1500);
    EXPECT_LT(clock.nowMs() - start, 1600);
    // OnTimeout is called once per time-out, with the port itself as sender.
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(com.TimedOut());
    EXPECT_FALSE(com.InUse());
}

TEST_F(SerialPort, TimeoutWithBoxesRetriesKeepingTheTextThenAborts)
{
    ScriptedDialogs dialogs;
    // The answers are used in order: Retry waits one more response time, and Abort then ends the
    // read without throwing.
    dialogs.answer(Dialogs::Retry);
    dialogs.answer(Dialogs::Abort);
    com.ShowErrors = true;
    com.EndOfResponse = "OK";
    com.setResponseTime(100);
    pty.send("ab");
    QByteArray text;
    com.Read(text);
    // The partial text read before the boxes is kept rather than cleared.
    EXPECT_EQ(text, QByteArray("ab"));
    ASSERT_EQ(dialogs.shown().size(), 2);
    for (const auto& s : dialogs.shown()) {
        EXPECT_EQ(s.text, QStringLiteral("Timeout waiting for response."));
        EXPECT_EQ(s.buttons, Dialogs::AbortRetry);
    }
}

TEST_F(SerialPort, ASecondReadDuringAReadIsRefused)
{
    ScriptedDialogs dialogs;
    com.ShowErrors = true;
    com.EndOfResponse = "!";
    com.setResponseTime(1000);
    QByteArray inner = "x";
    bool nested = false;
    // The nested read starts from inside the outer read's sleep, while the port is busy. Only
    // after it is refused does done! go out, so the outer read can finish.
    clock.onSleep = [&](int) {
        if (!nested) {
            nested = true;
            com.Read(inner);
            pty.send("done!");
        }
        QThread::usleep(200);
    };
    QByteArray text;
    com.Read(text);
    EXPECT_EQ(text, QByteArray("done!"));
    // The refused read clears its text and shows a single box.
    EXPECT_TRUE(inner.isEmpty());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Port is in use -- operation aborted")});
}

TEST_F(SerialPort, WritesReachTheFarEnd)
{
    EXPECT_TRUE(com.Write("Key1?"));
    const char raw[] = {0x02, 0x00, 0x0C};
    EXPECT_TRUE(com.WriteBuffer(raw, 3));
    // Write and WriteBuffer reach the far end in order, with the NUL byte kept.
    EXPECT_EQ(pty.receive(), QByteArray("Key1?\x02\x00\x0C", 8));
}

TEST_F(SerialPort, PurgeDropsWhatCameInButNotWhatWasWritten)
{
    pty.send("stale");
    ASSERT_TRUE(waitFor(5));
    EXPECT_TRUE(com.Write("\x60"));
    com.Purge();
    EXPECT_EQ(com.InCount(), 0);
    // Purge clears only the input side, so the byte written before it still arrives.
    EXPECT_EQ(pty.receive(), QByteArray("\x60"));
}

TEST_F(SerialPort, LineIsRawAtTheSetSpeedWithoutFlowControl)
{
    // setBaud on an open port applies at once. The settings are read back through the port's own
    // descriptor.
    com.setBaud(2400);  // the open line takes it
    termios t{};
    ASSERT_EQ(tcgetattr(com.CommHandle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(SerialPort, ModemControlOnAPtyIsLoggedNotFatal)
{
    // A pty has no modem lines, so these calls fail underneath, yet the port stays open and
    // usable.
    com.SetRTS(false);
    com.SetDTR(true);
    EXPECT_TRUE(com.Opened());
    EXPECT_TRUE(com.Write("\x08"));
}

TEST_F(SerialPort, SamePortOrSpeedDoesNotReopen)
{
    const int lookups = deviceLookups;
    // Setting the current port or speed again does not reopen, so DeviceOf is not asked.
    com.setPort(2);
    com.setBaud(com.Baud());
    EXPECT_EQ(deviceLookups, lookups);
    com.setPort(3);  // reopening fails silently without boxes
    EXPECT_EQ(deviceLookups, lookups + 1);
    // After a failed reopen the port is closed: the handle is -1, Write fails, and Read clears its
    // text.
    EXPECT_FALSE(com.Opened());
    EXPECT_EQ(com.CommHandle(), -1);
    EXPECT_EQ(com.InCount(), 0);
    EXPECT_FALSE(com.Write("x"));
    QByteArray text = "x";
    com.Read(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(SerialPort, ASecondOpenOfTheSameReaderFails)
{
    T_QCCom32 other;
    other.ShowErrors = false;
    other.setPort(2);
    other.DeviceOf = com.DeviceOf;
    // The device is still held by com, so a second port on the same path cannot open it.
    EXPECT_FALSE(other.Open());
    EXPECT_FALSE(other.LastError().isEmpty());

    ScriptedDialogs dialogs;
    dialogs.answer(Dialogs::Retry);
    dialogs.answer(Dialogs::Abort);
    other.ShowErrors = true;
    EXPECT_FALSE(other.Open());
    // With boxes on, Retry tries once more and shows the box again, and Abort gives up: two boxes
    // in all.
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("Error opening COM2: ")));

    // Another program asking for the device the same way is refused as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), pty.slavePath(), QStringLiteral("true")}), 1);
    // flock --nonblock exits with 1 while another holder locks the file, so the open port holds
    // such a lock until Close.
    com.Close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), pty.slavePath(), QStringLiteral("true")}), 0);
}

TEST(ComPortMap, PortsMapToTheRegistryOrTheDefaultDevice)
{
    Registry reg;
    // With nothing set, port n maps to /dev/ttyS with n minus 1.
    EXPECT_EQ(ComPortMap::device(reg, 1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(ComPortMap::device(reg, 4), QStringLiteral("/dev/ttyS3"));
    // Setting one port's device leaves the defaults of the others as they were.
    ComPortMap::setDevice(reg, 2, QStringLiteral("/dev/ttyUSB0"));
    ComPortMap::setDevice(reg, 3, QStringLiteral("rfc2217://127.0.0.1:7000"));
    EXPECT_EQ(ComPortMap::device(reg, 2), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ComPortMap::device(reg, 3), QStringLiteral("rfc2217://127.0.0.1:7000"));
    EXPECT_EQ(ComPortMap::device(reg, 1), QStringLiteral("/dev/ttyS0"));

    T_QCCom32 com;
    com.setPort(2);
    // A new port's default DeviceOf sees the mapping set through reg.
    EXPECT_EQ(com.DeviceOf(2), QStringLiteral("/dev/ttyUSB0"));
}

}  // namespace
