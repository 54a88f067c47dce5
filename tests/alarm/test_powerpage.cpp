// Our paging library, loaded as the console loads it, against a modem and
// paging terminal simulator on a pseudo-terminal.
#include "InstanceDir.h"
#include "ModemSimulator.h"
#include "Registry.h"
#include "ComPortMap.h"
#include "TPagingLibrary.h"
#include "TestEnv.h"
#include "../../companion/paging/TapSession.h"

#include <QFile>

#include <gtest/gtest.h>

#include <termios.h>

namespace {
// The library is loaded from the build's binary directory.
QString library() { return TestEnv::binDir() + QStringLiteral("/libpowerp32.so"); }

// Stores the mapping in the registry, so that the port name resolves to this device, whether a pty
// slave or a plain file.
void mapPort(const QString& port, const QString& device)
{
    Registry r;
    ComPortMap::setDevice(r, ComPortMap::portNumber(port), device);
}

// The baseline page at 1200 baud. The 3-second timeout keeps the failing cases short.
TPagingLibrary::Page page(const QString& port)
{
    TPagingLibrary::Page p;
    p.commPort = port;
    p.baudRate = QStringLiteral("1200");
    p.serviceNumber = QStringLiteral("555-0100");
    p.pagerNumber = QStringLiteral("4711");
    p.timeoutSeconds = QStringLiteral("3");
    return p;
}
}  // namespace

TEST(TapBlock, ChecksumAndFraming)
{
    // 2+'1'+'2'+'3'+13+'A'+'B'+'C'+13+3 = 379 = 0x17B
    EXPECT_EQ(TapSession::checksum("\x02" "123\rABC\r\x03"), "17;");
    // The block is STX, pager id, CR, message, CR, ETX, the checksum, then a final CR.
    EXPECT_EQ(TapSession::block("123", "ABC"), "\x02" "123\rABC\r\x03" "17;\r");
    // Control bytes are shown as their hex value in angle brackets.
    EXPECT_EQ(TapSession::printable("\x1bPG1\r"), "<1B>PG1<0D>");
}

TEST(PowerPage, PortNamesMapToDevices)
{
    // With no mapping, COM1 resolves to /dev/ttyS0. COM0 and non-COM names give port 0, and port
    // names match regardless of case.
    EXPECT_EQ(ComPortMap::device(Registry(), ComPortMap::portNumber(QStringLiteral("COM1"))), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(ComPortMap::portNumber(QStringLiteral("COM0")), 0);
    EXPECT_EQ(ComPortMap::portNumber(QStringLiteral("LPT1")), 0);
    mapPort(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ComPortMap::device(Registry(), ComPortMap::portNumber(QStringLiteral("com3"))), QStringLiteral("/dev/ttyUSB0"));
}

// Each case pairs a simulator behaviour with the exact error the library reports and the number of
// blocks the modem received. A single NAK leads to two blocks, while constant NAKs stop after
// three.
TEST(PowerPage, AgainstTheSimulator)
{
    struct Case {
        const char* name;
        std::string dialResult;
        int nakBlocks;
        bool silent;
        QString error;  // empty: sent
        int blocks;
    } cases[] = {
        {"accepted", "CONNECT 1200", 0, false, QString(), 1},
        {"NAK once, then ACK", "CONNECT 1200", 1, false, QString(), 2},
        {"NAK every time", "CONNECT 1200", 99, false, QStringLiteral("The paging terminal answered NAK 3 times"), 3},
        {"no carrier", "NO CARRIER", 0, false, QStringLiteral("No carrier (ATDT555-0100)"), 0},
        {"busy", "BUSY", 0, false, QStringLiteral("The pager service is busy (ATDT555-0100)"), 0},
        {"no answer to the dial", "", 0, false, QStringLiteral("Timed out waiting for the pager service to answer"), 0},
        {"silent modem", "", 0, true, QStringLiteral("Timed out waiting for the modem's OK"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh modem per case, so its record starts empty and its pty path is new; COM2 is
        // remapped to that path each time.
        ModemSimulator modem;
        ASSERT_FALSE(modem.slavePath().empty());
        modem.dialResult = c.dialResult;
        modem.nakBlocks = c.nakBlocks;
        modem.silent = c.silent;
        mapPort(QStringLiteral("COM2"), QString::fromStdString(modem.slavePath()));
        // The old transcript is removed so the log checks below see only this case.
        QFile::remove(InstanceDir::file(QStringLiteral("pagerlog.txt")));

        const TPagingLibrary::Result r = TPagingLibrary::Send(library(), page(QStringLiteral("COM2")));
        EXPECT_EQ(r.detail, c.error);
        EXPECT_EQ(r.outcome, c.error.isEmpty() ? TPagingLibrary::Outcome::Sent : TPagingLibrary::Outcome::Failed);
        const ModemSimulator::Record rec = modem.record();
        EXPECT_EQ(rec.blocks, c.blocks);
        EXPECT_EQ(rec.badChecksums, 0);
        // A silent modem never answers OK, so only the outcome and the log are checked in that
        // case.
        if (!c.silent) {
            ASSERT_GE(rec.commands.size(), 2u);
            EXPECT_EQ(rec.commands[0], "ATZ");
            EXPECT_EQ(rec.commands[1], "ATDT555-0100");
            // cfgetospeed returns the termios speed constant, hence the comparison with B1200.
            EXPECT_EQ(rec.outputSpeed, unsigned(B1200));
        }
        if (c.error.isEmpty()) {
            EXPECT_TRUE(rec.loggedOn);
            EXPECT_EQ(rec.pagerIds, std::vector<std::string>{"4711"});
            // page() sets no message text, so this is the text the library sends when none is
            // given.
            EXPECT_EQ(rec.messages, std::vector<std::string>{"RADIUS Server Alert, Attack Active!"});
            EXPECT_TRUE(rec.loggedOff);
            EXPECT_TRUE(rec.hungUp);
        }
        // The transcript, in the instance directory, with control bytes shown.
        QFile log(InstanceDir::file(QStringLiteral("pagerlog.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray t = log.readAll();
        // Every case, including the silent one, logs the ATZ it sent, with the CR shown as <0D>.
        EXPECT_TRUE(t.contains("> ATZ<0D>")) << t.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(t.contains("<1B>PG1<0D>")) << t.toStdString();
        }
    }
}

// Every bad page must be refused before a single byte reaches the modem, and the plain file mapped
// as COM4 must keep its content.
TEST(PowerPage, RefusesWhatCouldReachMoreThanTheModem)
{
    // One simulator serves all cases; its command list staying empty shows that nothing was sent
    // to it.
    ModemSimulator modem;
    mapPort(QStringLiteral("COM2"), QString::fromStdString(modem.slavePath()));
    const QString plainFile = TestEnv::workDir() + QStringLiteral("/not-a-modem");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    mapPort(QStringLiteral("COM4"), plainFile);

    struct Case {
        const char* name;
        std::function<void(TPagingLibrary::Page&)> change;
        QString error;
    } cases[] = {
        {"line break in the init string", [](auto& p) { p.initString = QStringLiteral("ATZ\rATDT900"); },
         QStringLiteral("A modem string may not contain a line break")},
        {"line break in the dial string", [](auto& p) { p.dialString = QStringLiteral("ATDT\n"); },
         QStringLiteral("A modem string may not contain a line break")},
        {"service number with a command", [](auto& p) { p.serviceNumber = QStringLiteral("555;H0Z"); },
         QStringLiteral("The pager service number \"555;H0Z\" is not a telephone number")},
        {"pager number with a dash", [](auto& p) { p.pagerNumber = QStringLiteral("47-11"); },
         QStringLiteral("The pager number \"47-11\" must be digits only")},
        {"unknown baud rate", [](auto& p) { p.baudRate = QStringLiteral("57600"); },
         QStringLiteral("Unsupported baud rate \"57600\"")},
        {"a file in place of the modem", [](auto& p) { p.commPort = QStringLiteral("COM4"); },
         QStringLiteral("Cannot open the modem on %1: not a serial device").arg(plainFile)},
        {"transcript name with a path", [](auto& p) { p.logFile = QStringLiteral("../escaped.txt"); p.baudRate = QString(); },
         QStringLiteral("Unsupported baud rate \"\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPagingLibrary::Page p = page(QStringLiteral("COM2"));
        c.change(p);
        const TPagingLibrary::Result r = TPagingLibrary::Send(library(), p);
        EXPECT_EQ(r.outcome, TPagingLibrary::Outcome::Failed);
        EXPECT_EQ(r.detail, c.error);
        EXPECT_TRUE(modem.record().commands.empty());
    }
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file still holds "keep", so trying it as a modem wrote nothing into it.
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    // The transcript name "../escaped.txt" must not create a file outside the instance directory,
    // even though that case failed on its baud rate.
    EXPECT_FALSE(QFile::exists(InstanceDir::file(QStringLiteral("../escaped.txt"))));
}
