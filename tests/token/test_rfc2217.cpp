// The serial port over the network: ser2net on loopback bridges to a pty,
// the port talks RFC 2217 to it. A Linux pty keeps only the speed of the line
// settings, so the speed is what is checked on the far side.
#include "ECommError.h"
#include "EInitError.h"
#include "PauseSkippingClock.h"
#include "PtyPair.h"
#include "Rfc2217Line.h"
#include "Ser2net.h"
#include "TDescrypt.h"
#include "TTokenDialogue.h"
#include "T_QCCom32.h"
#include "TokenSim.h"

#include <QThread>

#include <gtest/gtest.h>
#include <termios.h>

namespace {

speed_t farSpeed(int master)
{
    termios t{};
    tcgetattr(master, &t);  // on a pty master: the terminal's own settings
    return cfgetospeed(&t);
}

// The port at 2400 bits per second, through the server, raising failures.
void throughServer(T_QCCom32& com, const Ser2net& server)
{
    com.ShowErrors = false;
    com.DeviceOf = [&server](int) { return server.url(); };
    com.setBaud(2400);
}

TEST(Rfc2217, IacIsDoubledInData)
{
    EXPECT_EQ(Rfc2217Line::escaped(QByteArray::fromHex("01FF02FFFF")), QByteArray::fromHex("01FFFF02FFFFFFFF"));
}

TEST(Rfc2217, SpeedChangesAndDataReachTheFarSide)
{
    PauseSkippingClock clock;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Ser2net server(pty.slavePath());
    ASSERT_TRUE(server.started());
    T_QCCom32 com;
    throughServer(com, server);
    ASSERT_TRUE(com.Open()) << com.LastError().toStdString();
    EXPECT_EQ(farSpeed(pty.master()), speed_t(B2400));
    com.setBaud(9600);  // the open line takes the new speed
    ASSERT_TRUE(com.Opened()) << com.LastError().toStdString();
    EXPECT_EQ(farSpeed(pty.master()), speed_t(B9600));

    const QByteArray binary = QByteArray::fromHex("00FF0DFFFF0A");
    EXPECT_TRUE(com.Write(binary));
    EXPECT_EQ(pty.receive(2000), binary);

    pty.send(QByteArray::fromHex("FF01FF") + "!");
    com.EndOfResponse = "!";
    com.setResponseTime(3000);
    QByteArray text;
    com.Read(text);
    EXPECT_EQ(text, QByteArray::fromHex("FF01FF") + "!");

    pty.send("stale");
    for (int i = 0; i < 100 && com.InCount() < 5; ++i) QThread::msleep(20);
    com.Purge();
    EXPECT_EQ(com.InCount(), 0);
    com.SetRTS(false);  // carried to the server; a pty cannot show it
    EXPECT_TRUE(com.Opened());
}

TEST(Rfc2217, TokenRunThroughTheServer)
{
    PauseSkippingClock clock;
    TokenSim sim;
    ASSERT_TRUE(sim.started());
    Ser2net server(sim.device());
    ASSERT_TRUE(server.started());
    T_QCCom32 com;
    throughServer(com, server);
    ASSERT_TRUE(com.Open()) << com.LastError().toStdString();
    TDescrypt des;
    TTokenDialogue dialogue(com, des);
    QStringList stored;
    dialogue.Store = [&](const QString& key, int code) { stored << QStringLiteral("%1 %2").arg(key).arg(code); };
    TTokenRunSettings s;
    s.PinTries = s.DisplayFormat = s.Language = s.PowerPeriod = QStringLiteral("0");
    s.PinLength = QStringLiteral("3");
    s.NumberOfKeys = QStringLiteral("2");
    s.InitialPin = QStringLiteral("1234");
    s.Keys[0] = QStringLiteral("FF00FFA5FF00FFA5");  // IAC bytes in the entry
    s.Keys[1] = QStringLiteral("0123456789ABCDEF");
    try {
        dialogue.Run(s);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(stored, QStringList{QStringLiteral("FF00FFA5FF00FFA5 0")});
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("end")));
    EXPECT_EQ(sim.transcript().filter(QStringLiteral("key1 ")).value(0).right(16), QStringLiteral("FF00FFA5FF00FFA5"));
}

}  // namespace
