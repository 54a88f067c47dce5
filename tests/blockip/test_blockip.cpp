// "Blocked IP, Check Frequency, UDP" on the offscreen platform, against a
// real service manager and the registry stand-in; with the real authsvc for
// what the service does with the saved values; the test mail against
// aiosmtpd and a scripted peer; the pager test against libraries.
#include "AuthServiceFixture.h"
#include "Clock.h"
#include "ConfigValues.h"
#include "ManagerTest.h"
#include "ModemSimulator.h"
#include "Registry.h"
#include "ComPortMap.h"
#include "ScriptedDialogs.h"
#include "ScriptedSmtpPeer.h"
#include "ServiceContract.h"
#include "SmtpSink.h"
#include "TAuthSettings.h"
#include "TBlockIPForm.h"
#include "TDebugRunWindow.h"
#include "TNewReg.h"
#include "TSMTP.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {
// The authentication service's name, used for status queries and descriptor commands.
const QString Auth = QString::fromLatin1(ServiceContract::Authentication.serviceName);

// Writes one value into the AuthService family under that value's section and name, opening a
// fresh TNewReg for each call.
void setValue(const ConfigValue& v, const QString& text)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(v.sectionName(), v.identName(), text);
}

// "<absent>" lets a test tell a missing value from one saved as empty, as ModemBaud is below.
QString value(const ConfigValue& v)
{
    const TNewReg reg(ConfigFamily::AuthService);
    return reg.ReadString(v.sectionName(), v.identName(), QStringLiteral("<absent>"));
}

// An unreadable file yields "<missing>", so a comparison fails visibly instead of matching empty
// content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A free UDP port the window's port field can hold (it stops at 32768).
int freeLowUdpPort()
{
    // The search starts between 20000 and 29999 depending on the process id, then steps by 7 below
    // 32768. For example, pid 12345 starts at 22345. The socket closes with each iteration, so the
    // port is only known to be free at that moment; 0 means none was found.
    for (int p = 20000 + int(QCoreApplication::applicationPid() % 10000); p < 32768; p += 7) {
        QUdpSocket s;
        if (s.bind(QHostAddress::Any, quint16(p))) return p;
    }
    return 0;
}

// Item texts in list order.
QStringList listed(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

class BlockIPWindow : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        mgr.setUdpPort(true, SvcMgrHarness::freeUdpPort());
        // Installs authsvc so the window has an installed service to show, which starts out
        // stopped.
        const ProcResult r = mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")});
        ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
        Clock::setInstance(&clock);
        // Sleeps on the manual clock become real sleeps of at most 200 ms each, so loops that wait
        // still give the other process time.
        clock.onSleep = [](int ms) { QThread::msleep(std::min(ms, 200)); };
        // The blocked list's file in the instance directory, used when BlockedIPFile is not set.
        blocked = mgr.instanceDir() + QStringLiteral("/blocked.txt");
    }
    // Clears the process clock so the next test starts on real time.
    void TearDown() override { Clock::setInstance(nullptr); }

    ManualClock clock;
    ScriptedDialogs dialogs;
    QString blocked;
};
}  // namespace

TEST_F(BlockIPWindow, LoadsClampsAndSavesEveryValueInItsPlace)
{
    namespace V = ConfigValues;
    // 90 is beyond the spin box's range and loads as 60; the clamped value is what gets saved.
    setValue(V::AttackCheckTime, "90");
    setValue(V::AttackErrorThreshold, "15");
    setValue(V::AuthUDPPort, "1812");
    setValue(V::MaxPacketLength, "2048");
    setValue(V::AlarmType, "1");
    setValue(V::MailAlertTo, "admin@example.org");
    setValue(V::MailServer, "mail.example.org");
    setValue(V::MailServerPort, "2525");
    setValue(V::AuthThreads, "4");
    setValue(V::ModemPort, "COM3");
    setValue(V::ModemBaud, "57600");
    setValue(V::ModemInitStr, "AT&F");
    setValue(V::ModemDialStr, "ATDP");
    setValue(V::PagerNumber, "12345");
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two entries with CRLF endings, which the window should list in file order.
        f.write("10.0.0.1\r\n10.0.0.0/24\r\n");
    }
    // The default file name is taken from the instance directory, wherever the console runs.
    QDir::setCurrent(QDir::tempPath());

    // The second argument chooses which page is in front.
    TBlockIPForm f(nullptr, TBlockIPForm::BlockedIPPage);
    // Loading must not raise any message box.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(f.windowTitle(), "Blocked IP, Check Frequency, UDP");
    EXPECT_EQ(f.PageControl1->currentIndex(), int(TBlockIPForm::BlockedIPPage));
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
    EXPECT_TRUE(f.StartSrvButton->isEnabled());
    EXPECT_TRUE(f.AccessButton->isEnabled());
    EXPECT_FALSE(f.Loading);
    EXPECT_EQ(listed(f.ListBox1), QStringList({"10.0.0.1", "10.0.0.0/24"}));
    EXPECT_EQ(f.MinuteSpin->value(), 60);  // 90 is past the range
    EXPECT_EQ(f.ThresholdSpin->value(), 15);
    EXPECT_EQ(f.PortEdit->value(), 1812);
    EXPECT_EQ(f.LengthEdit->value(), 2048);
    EXPECT_EQ(f.AlarmTypeGroup->checkedId(), 1);
    EXPECT_EQ(f.MailServerPortEdit->value(), 2525);
    EXPECT_EQ(f.ThreadEdit->value(), 4);
    // Index 2 holds COM3; in the pager test, index 1 pairs with device 2.
    EXPECT_EQ(f.CommPortEdit->currentIndex(), 2);
    EXPECT_EQ(f.BaudComboBox->currentIndex(), -1);  // not one of the six rates
    EXPECT_EQ(f.ModemInitEdit->text(), "AT&F");
    EXPECT_TRUE(f.MultiCheck->isChecked());    // defaults of the value table
    EXPECT_TRUE(f.ErrorCheck->isChecked());
    EXPECT_FALSE(f.AcceptCheck->isChecked());

    // Adds an address, changes the port and applies without closing the window.
    f.IPAddEdit->setText("192.168.7.9");
    f.AddButton->click();
    f.PortEdit->setValue(1645);
    f.BitBtn1->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    // The whole list is rewritten with the new entry appended, every line ending in CRLF.
    EXPECT_EQ(fileBytes(blocked), QByteArray("10.0.0.1\r\n10.0.0.0/24\r\n192.168.7.9\r\n"));
    EXPECT_EQ(value(V::AttackCheckTime), "60");
    EXPECT_EQ(value(V::AuthUDPPort), "1645");
    // The length was loaded from MaxPacketLength but is saved under PacketLength.
    EXPECT_EQ(value(V::PacketLength), "2048");
    // A rate the combo box does not list is saved as an empty string.
    EXPECT_EQ(value(V::ModemBaud), "");
    EXPECT_EQ(value(V::ModemPort), "COM3");
    EXPECT_EQ(value(V::MailServerPort), "2525");
    EXPECT_EQ(value(V::AlarmType), "1");
    // Checkbox defaults are saved as "1" or "0" even though they were never in the registry.
    EXPECT_EQ(value(V::MultiSessionDetect), "1");
    EXPECT_EQ(value(V::LogAccepts), "0");
    EXPECT_EQ(value(V::BlockedIPFile), "<absent>");  // the console never writes it
    // A stopped service stays stopped, and nothing waited.
    EXPECT_EQ(mgr.status(Auth).currentState, 1u);
    EXPECT_EQ(clock.totalSlept(), 0);

    // The length saved is the one shown next time, not the older value.
    f.LengthEdit->setValue(3000);
    f.OKButton->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    TBlockIPForm again(nullptr);
    EXPECT_EQ(again.LengthEdit->value(), 3000);
    EXPECT_EQ(again.PageControl1->currentIndex(), int(TBlockIPForm::ServicePage));
}

TEST_F(BlockIPWindow, AlarmTypeShowsItsPages)
{
    // The cases run in sequence on one window, so before depends on the previous case. Selection 0
    // disables the notice pages, keeps both tabs visible and leaves the front tab as it was
    // (Pager, after case 1). Selection 1 shows only Pager, 2 only SMTP, and 3 both with SMTP in
    // front.
    struct Case {
        int selection;
        bool enabled, pagerVisible, smtpVisible;
        const char* front;  // nullptr: unchanged
    } cases[] = {
        {1, true, true, false, "Pager"},
        {0, false, true, true, nullptr},
        {2, true, false, true, "SMTP"},
        {3, true, true, true, "SMTP"},
    };
    TBlockIPForm f(nullptr, TBlockIPForm::AttackCheckPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        // Taken before the click, for the cases that must leave the front tab alone.
        const QString before = f.NoticePageControl->tabText(f.NoticePageControl->currentIndex());
        f.AlarmTypeGroup->button(c.selection)->click();
        EXPECT_EQ(f.NoticePageControl->isEnabled(), c.enabled);
        EXPECT_EQ(f.NoticePageControl->isTabVisible(f.NoticePageControl->indexOf(f.PagerPage)), c.pagerVisible);
        EXPECT_EQ(f.NoticePageControl->isTabVisible(f.NoticePageControl->indexOf(f.SmtpPage)), c.smtpVisible);
        EXPECT_EQ(f.NoticePageControl->tabText(f.NoticePageControl->currentIndex()),
                  c.front ? QString::fromLatin1(c.front) : before);
    }
}

TEST_F(BlockIPWindow, AddTakesWhatTheServiceMatchesAndRemoveTheSelection)
{
    // Taken forms: a full address, a subnet with a prefix, and a leading part ending in "*".
    // Refused: letters, three octets, an octet above 255, a prefix above 32 and empty text. Each
    // refusal raises one "Blocked IP" message quoting the text.
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"10.1.2.3", true}, {"10.1.0.0/16", true}, {"10.1.*", true},  {"abc", false},
        {"10.1.2", false},  {"300.1.2.3", false},  {"10.1.2.3/40", false}, {"", false},
    };
    TBlockIPForm f(nullptr, TBlockIPForm::BlockedIPPage);
    // The address field starts at 0.0.0.0.
    EXPECT_EQ(f.IPAddEdit->text(), "0.0.0.0");
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared on every case so that shown() holds only this click's messages.
        dialogs.clear();
        f.IPAddEdit->setText(QString::fromLatin1(c.text));
        f.AddButton->click();
        if (c.taken) {
            expected << QString::fromLatin1(c.text);
            EXPECT_TRUE(dialogs.shown().isEmpty());
        } else {
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.shown()[0].text,
                      QStringLiteral("\"%1\" is not an IP address (10.0.0.1), a subnet (10.0.0.0/24) or the start of "
                                     "an address (10.0.0.*).").arg(QString::fromLatin1(c.text)));
            EXPECT_EQ(dialogs.shown()[0].caption, "Blocked IP");
        }
        // The list grows only with accepted entries, in the order added.
        EXPECT_EQ(listed(f.ListBox1), expected);
    }
    // With no row selected, Delete removes nothing and the three accepted entries stay.
    f.DeleteButton->click();  // nothing selected
    EXPECT_EQ(listed(f.ListBox1).size(), 3);
    f.ListBox1->setCurrentRow(1);
    f.DeleteButton->click();
    EXPECT_EQ(listed(f.ListBox1), QStringList({"10.1.2.3", "10.1.*"}));
}

TEST_F(BlockIPWindow, AListThatCannotBeWrittenKeepsTheRegistryAsItWas)
{
    // Points the list at a folder that does not exist, so writing it fails.
    setValue(ConfigValues::BlockedIPFile, mgr.instanceDir() + QStringLiteral("/no-such-folder/blocked.txt"));
    setValue(ConfigValues::AuthThreads, "3");
    TBlockIPForm f(nullptr);
    f.ThreadEdit->setValue(9);
    f.OKButton->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The message names the full path and then the reason for the failure.
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(
        QStringLiteral("Cannot write %1/no-such-folder/blocked.txt: ").arg(mgr.instanceDir())))
        << dialogs.shown()[0].text.toStdString();
    // The thread count keeps its old value: the failed list write stops the save.
    EXPECT_EQ(value(ConfigValues::AuthThreads), "3");
    EXPECT_NE(f.result(), QDialog::Accepted);  // the window stays open
}

TEST_F(BlockIPWindow, AMailPortThatIsNotANumberIsReportedAndTheRestStillLoads)
{
    // The bad port must not stop the values loaded after it.
    setValue(ConfigValues::MailServerPort, "abc");
    setValue(ConfigValues::AuthThreads, "5");
    setValue(ConfigValues::PagerServiceNumber, "555-0100");
    TBlockIPForm f(nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1);
    // Exactly one message, quoting the text that is not a number.
    EXPECT_EQ(dialogs.shown()[0].text, "'abc' is not a valid integer value");
    EXPECT_EQ(f.ThreadEdit->value(), 5);
    EXPECT_EQ(f.PagerSrvEdit->text(), "555-0100");
}

TEST_F(BlockIPWindow, SecuritySettingsAreWrittenAndBadNasAddressesRefused)
{
    TBlockIPForm f(nullptr, TBlockIPForm::SecurityPage);
    EXPECT_FALSE(f.RequireAuthenticatorCheck->isChecked());
    EXPECT_TRUE(f.RequireAuthenticatorCheck->toolTip().contains("forged"));
    f.RequireAuthenticatorNasEdit->setText("10.0.0.1, nas.example.org");
    // A host name in the NAS list is refused, and nothing is saved.
    f.BitBtn1->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "\"nas.example.org\" is not a NAS address (for example 10.0.0.1).");
    EXPECT_EQ(value(ConfigValues::RequireMessageAuthenticatorNas), "<absent>");
    f.RequireAuthenticatorCheck->setChecked(true);
    // Addresses only, which are accepted and saved as typed, separators included.
    f.RequireAuthenticatorNasEdit->setText("10.0.0.1, 10.0.0.2");
    f.BitBtn1->click();
    // Still one message, so the second apply raised none.
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(value(ConfigValues::RequireMessageAuthenticator), "1");
    EXPECT_EQ(value(ConfigValues::RequireMessageAuthenticatorNas), "10.0.0.1, 10.0.0.2");
}

TEST_F(BlockIPWindow, DenyingTheAdministratorLeavesTheWindowUnableToChangeAnything)
{
    setValue(ConfigValues::AuthThreads, "6");
    {
        TBlockIPForm f(nullptr);
        // Button 1 denies the named account; AccessButton applies the change to the service's
        // descriptor.
        f.UserEdit->setText("Administrators");
        f.PermissionsGroup->button(1)->click();
        f.AccessButton->click();
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    }
    {
        TBlockIPForm f(nullptr);
        // The new window reports the denial once, under the caption ACCESS-DENIED.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].text, "You do not have the necessary privilege to configure the service.");
        EXPECT_EQ(dialogs.shown()[0].caption, "ACCESS-DENIED");
        // Loading stays true, and every control that could change the service is disabled.
        EXPECT_TRUE(f.Loading);
        for (QWidget* w : {static_cast<QWidget*>(f.StartSrvButton), static_cast<QWidget*>(f.StopSrvButton),
                           static_cast<QWidget*>(f.StartSrvDebugButton), static_cast<QWidget*>(f.AutoStartCheck),
                           static_cast<QWidget*>(f.AccessButton), static_cast<QWidget*>(f.BitBtn1)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(f.ThreadEdit->value(), 0);  // design values, nothing loaded
        f.OKButton->click();                  // closes without writing them
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(value(ConfigValues::AuthThreads), "6");
    }
    // The descriptor's owner may still repair the list.
    const ProcResult r = mgr.qrssc({QStringLiteral("sdset"), Auth, QStringLiteral("A;Administrators;ALL")});
    ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    dialogs.clear();
    TBlockIPForm f(nullptr);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Allow and Revoke on an ordinary account.
    f.UserEdit->setText("nobody");
    f.PermissionsGroup->button(0)->click();
    f.AccessButton->click();
    // Allowing an account adds it to the descriptor, and revoking removes it again.
    EXPECT_TRUE(mgr.qrssc({QStringLiteral("sdshow"), Auth}).out.contains("nobody"));
    f.PermissionsGroup->button(2)->click();
    f.AccessButton->click();
    EXPECT_FALSE(mgr.qrssc({QStringLiteral("sdshow"), Auth}).out.contains("nobody"));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_F(BlockIPWindow, PagerTestReportsTheLibrarysOutcome)
{
    TBlockIPForm f(nullptr, TBlockIPForm::AttackCheckPage);
    // Selection 1 enables the notice pages and shows the pager page.
    f.AlarmTypeGroup->button(1)->click();  // the pages are disabled with System Beep
    // A library that cannot be loaded reports the loader's own error after the path. A library
    // that loads but has no PowerPage entry reports that instead, under "Error Sending Message".
    // Both come under the caption "Pager Error".
    struct Case {
        QString library, text;
    } cases[] = {
        {TestEnv::binDir() + QStringLiteral("/no-such-library.so"),
         QStringLiteral("Error Loading DLL: ") + TestEnv::binDir() +
             QStringLiteral("/no-such-library.so: cannot open shared object file: No such file or directory")},
        {TestEnv::binDir() + QStringLiteral("/libqrs_test_nopowerpage.so"),
         QStringLiteral("Error Sending Message: The paging library has no entry point PowerPage")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        dialogs.clear();
        f.PagingLibraryPath = c.library;
        f.TestPagerButton->click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].text, c.text);
        EXPECT_EQ(dialogs.shown()[0].caption, "Pager Error");
    }

    // Our own library, with the modem on a pseudo-terminal.
    ModemSimulator modem;
    Registry reg;
    // Maps port 2 to the simulator's pseudo-terminal; CommPortEdit index 1 selects that port.
    ComPortMap::setDevice(reg, 2, QString::fromStdString(modem.slavePath()));
    f.PagingLibraryPath = TestEnv::binDir() + QStringLiteral("/libpowerp32.so");
    f.CommPortEdit->setCurrentIndex(1);
    f.BaudComboBox->setCurrentIndex(1);
    f.PagerSrvEdit->setText("555-0100");
    f.PagerNumEdit->setText("4711");
    dialogs.clear();
    f.TestPagerButton->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Page Message Sent OK");
    EXPECT_EQ(dialogs.shown()[0].caption, "Pager Test");
    // The modem received exactly one message, the fixed alert text.
    EXPECT_EQ(modem.record().messages, std::vector<std::string>{"RADIUS Server Alert, Attack Active!"});
}

TEST_F(BlockIPWindow, TestMailThroughARealServerAndARefusingOne)
{
    // This test runs on the real clock, so its waits and time-outs take real time.
    Clock::setInstance(nullptr);
    SmtpSink sink;
    QString error;
    ASSERT_TRUE(sink.start(&error)) << error.toStdString();
    TBlockIPForm f(nullptr, TBlockIPForm::AttackCheckPage);
    f.AlarmTypeGroup->button(2)->click();  // the pages are disabled with System Beep
    // An unlisted service name makes the port field's value the port used.
    f.Mail().ServiceName = QStringLiteral("qrs-test-unlisted-smtp");
    f.MailServerEdit->setText("127.0.0.1");
    f.MailServerPortEdit->setValue(sink.port());
    f.EmailEdit->setText("admin@example.org");
    EXPECT_EQ(f.MailStatusPanel->text(), " Test Status");
    f.TestMailButton->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    // The panel shows a space followed by the status text. Status 0 has empty text, so a
    // successful send leaves a single space.
    EXPECT_EQ(f.MailStatusPanel->text(), " ");
    SmtpSink::Message got;
    ASSERT_TRUE(sink.message(1, &got));
    // Both the sender and the recipient are the address in EmailEdit.
    EXPECT_EQ(got.envelope, QStringList({"admin@example.org", "admin@example.org"}));
    const QString text = QString::fromLatin1(got.data);
    EXPECT_TRUE(text.contains("\r\nSubject:  ALERT, RADIUS SERVER DOWN!\r\n")) << text.toStdString();
    // The body is the test line, then blank lines, then "--" on its own line.
    EXPECT_TRUE(text.contains("\r\n\r\nTest Message, should see this in the body of the message.\r\n\r\n\r\n--\r\n"))
        << text.toStdString();

    ScriptedSmtpPeer peer;
    peer.greeting = "554 No service here\r\n";
    f.MailServerPortEdit->setValue(peer.port());
    f.TestMailButton->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The dialog puts "Error Sending Message: " before the error. The error itself starts with a
    // space, which gives two spaces.
    EXPECT_EQ(dialogs.shown()[0].text, "Error Sending Message:  No service here");
    EXPECT_EQ(dialogs.shown()[0].caption, "Email Error");
    // The same error after the panel's leading space.
    EXPECT_EQ(f.MailStatusPanel->text(), "  No service here");
    // The button is enabled again after the failure.
    EXPECT_TRUE(f.TestMailButton->isEnabled());

    // Closed while the server says nothing: the mail is canceled, then the window closes.
    ScriptedSmtpPeer silent;
    // The silent peer never greets, so the send stays waiting until it is canceled.
    silent.greeting.clear();
    f.MailServerPortEdit->setValue(silent.port());
    // Shown first, so that being hidden can be checked afterwards.
    f.show();
    dialogs.clear();
    // Clicks Cancel 100 ms into the send, while the send is still waiting for the greeting.
    QTimer::singleShot(100, f.CancelButton, &QPushButton::click);
    f.TestMailButton->click();
    // Canceling raises no error dialog; instead the window is rejected and hidden.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
}

// ---- With the real authentication service ---------------------------------------

namespace {
class BlockIPService : public AuthServiceFixture {
protected:
    void SetUp() override
    {
        AuthServiceFixture::SetUp();
        Clock::setInstance(&clock);
        // Sleeps on the manual clock become real sleeps of at most 500 ms each.
        clock.onSleep = [](int ms) { QThread::msleep(std::min(ms, 500)); };
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        AuthServiceFixture::TearDown();
    }
    ManualClock clock;
    ScriptedDialogs dialogs;
};
}  // namespace

TEST_P(BlockIPService, SavedPortThreadsAndBlockedAddressReachTheRestartedService)
{
    addUser(QStringLiteral("alice"), {{2, QStringLiteral("wonderland"), 1}});
    startService();
    const QStringList request{QStringLiteral("User-Name = alice"), QStringLiteral("User-Password = wonderland")};
    // The user is accepted before any change is made.
    ASSERT_EQ(radclient(request).reply, "Access-Accept");

    TBlockIPForm f(nullptr);
    EXPECT_EQ(f.StatusLabel->text(), "Running");
    // A low port, because the port field stops at 32768.
    const int newPort = freeLowUdpPort();
    f.PortEdit->setValue(newPort);
    f.ThreadEdit->setValue(3);
    f.IPAddEdit->setText("127.0.0.1");
    f.AddButton->click();
    // Applying while the service runs restarts it. The log then shows the new port and thread
    // count.
    f.BitBtn1->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(f.StatusLabel->text(), "Running");
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running));
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("started on UDP port %1 with 3 thread(s)").arg(newPort)))
        << serviceLog().toStdString();
    // Later radclient calls go to the new port.
    port = newPort;
    EXPECT_EQ(radclient(request, Secret, "auth", SilenceWait).reply, "");  // blocked: no answer at all

    // Removing the only entry and applying again lets the user back in.
    f.ListBox1->setCurrentRow(0);
    f.DeleteButton->click();
    f.BitBtn1->click();
    EXPECT_EQ(radclient(request).reply, "Access-Accept");

    f.StopSrvButton->click();
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
    f.BitBtn1->click();  // stays stopped
    EXPECT_EQ(mgr.status(Auth).currentState, 1u);
    f.AutoStartCheck->click();  // automatic start of a stopped service starts it
    EXPECT_EQ(f.StatusLabel->text(), "Running");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// One instantiation, for SQLite only, named after its driver.
INSTANTIATE_TEST_SUITE_P(Drivers, BlockIPService, ::testing::Values(TestDriver::SQLite),
                         [](const auto& info) { return testDriverName(info.param); });

TEST_P(BlockIPService, StartDebugShowsTheRunsOutputUntilItsWindowCloses)
{
    // shareDatabase and the second install prepare the service for a run started from the window.
    shareDatabase();
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    TBlockIPForm f(nullptr);
    f.StartSrvDebugButton->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    // A debug run does not count as the managed service running, so the status stays Stopped.
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
    TDebugRunWindow* w = nullptr;
    // The debug window is found among the top-level widgets; if several match, the last one is
    // kept.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TDebugRunWindow*>(top)) w = d;
    ASSERT_NE(w, nullptr);
    // The guarded pointer becomes null once the window is deleted.
    QPointer<TDebugRunWindow> alive(w);
    EXPECT_EQ(w->windowTitle(), Auth);
    QElapsedTimer t;
    t.start();
    // Polls the event loop for up to 10 s until the startup line appears.
    while (!w->Memo->toPlainText().contains("running in debug mode") && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(w->Memo->toPlainText().contains("RADIUS Authentication running in debug mode"))
        << w->Memo->toPlainText().toStdString();
    // The debug run answers requests: an unknown user is rejected.
    EXPECT_EQ(radclient({QStringLiteral("User-Name = nobody"), QStringLiteral("User-Password = x")}).reply,
              "Access-Reject");
    w->close();
    while (alive && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(alive.isNull());  // gone once the run ended
    EXPECT_TRUE(serviceLog().contains("RADIUS Authentication debug run ended")) << serviceLog().toStdString();
}

// ---- The debug run's window on its own -------------------------------------------

TEST(DebugRun, OutputIsEscapedBoundedAndTheRunEndsCleanlyOrIsKilled)
{
    // Both scripts print "ready" and loop. The first exits with code 0 on TERM; the second ignores
    // TERM and is killed once graceMs has passed.
    struct Case {
        const char* name;
        const char* script;
        QString ending;
    } cases[] = {
        {"ends on request", "trap 'echo bye; exit 0' TERM; echo ready; while :; do sleep 0.05; done",
         QStringLiteral("exit code 0")},
        {"ignores the request", "trap '' TERM; echo ready; while :; do sleep 0.05; done",
         QStringLiteral("killed after 300 ms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServiceManager::DebugCommand cmd;
        cmd.program = QStringLiteral("/bin/sh");
        // Before the script runs, one line with an escape character and one line on stderr are
        // printed, then 6000 numbered lines, which is more than the window keeps.
        cmd.arguments = QStringList{QStringLiteral("-c"),
                                    QStringLiteral("printf 'red \\033[31m\\n'; echo to-stderr >&2; "
                                                   "i=0; while [ $i -lt 6000 ]; do echo line$i; i=$((i+1)); done; ")
                                        + QString::fromLatin1(c.script)};
        cmd.environment = QProcessEnvironment::systemEnvironment();
        cmd.title = QStringLiteral("Test Service");
        QString error;
        QPointer<TDebugRunWindow> w = TDebugRunWindow::Open(nullptr, cmd, &error);
        ASSERT_FALSE(w.isNull()) << error.toStdString();
        // How long closing waits after asking the run to end before killing it; the killed case
        // reports this figure.
        w->Run().graceMs = 300;
        EXPECT_EQ(w->windowTitle(), "Test Service");
        QElapsedTimer t;
        t.start();
        // Waits for "ready", so all 6000 lines have been printed before the checks.
        while (!w->Memo->toPlainText().contains("ready") && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString text = w->Memo->toPlainText();
        EXPECT_FALSE(text.contains("red \\x1b[31m")) << "the first lines left the bounded scroll-back";
        EXPECT_TRUE(text.contains("line5999"));
        // Only the newest lines are kept, never more than MaxLines blocks.
        EXPECT_LE(w->Memo->blockCount(), TDebugRunWindow::MaxLines);
        QString ending;
        // Connected before close, so the finished report is not missed.
        QObject::connect(&w->Run(), &TDebugRun::finished, [&](const QString& how) { ending = how; });
        w->close();
        // Closing hides the window at once; deletion follows when the run ends.
        EXPECT_FALSE(w->isVisible());
        while (w && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(ending, c.ending);
    }
    // The escape itself, on a short run.
    TServiceManager::DebugCommand cmd;
    cmd.program = QStringLiteral("/bin/sh");
    // A short run, so no line is pushed out of the scroll-back.
    cmd.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("printf 'red \\033[31m\\n'; echo to-stderr >&2")};
    cmd.environment = QProcessEnvironment::systemEnvironment();
    TDebugRun run;
    QStringList lines;
    bool done = false;
    // Lines from stdout and stderr both arrive through the same signal.
    QObject::connect(&run, &TDebugRun::line, [&](const QString& l) { lines << l; });
    QObject::connect(&run, &TDebugRun::finished, [&] { done = true; });
    QString error;
    ASSERT_TRUE(run.Start(cmd, &error)) << error.toStdString();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Sorted because the order between stdout and stderr is not fixed. The escape character
    // arrives written out as \x1b.
    lines.sort();
    EXPECT_EQ(lines, QStringList({"red \\x1b[31m", "to-stderr"}));
}
