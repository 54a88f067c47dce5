// The import window on both drivers: the file tabs with their memos, the
// common ending with its boxes and the conversion log, Cancel while a long
// import runs, and the system accounts tab on accounts the test creates.
#include "ConfigValues.h"
#include "ImportFixture.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "SchemaInstaller.h"
#include "SqlText.h"
#include "StoredForm.h"
#include "TCheckListBox.h"
#include "TConvertFrm.h"
#include "TLanManager.h"
#include "TNewReg.h"
#include "TRadOEDM.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is given this process's environment for the account tools.
extern char** environ;

namespace {
// Writes one authentication service setting by its section and ident. SetUp calls this before it
// creates the data module and the form.
void setAuthValue(const ConfigValue& v, const QString& value)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(v.sectionName(), v.identName(), value);
}

class ImportWindow : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        // One counter across all tests and both drivers gives each test a new data source,
        // IMPWIN1, IMPWIN2 and so on.
        static int serial = 0;
        dsn = TestEnv::makeDsn(GetParam(), QStringLiteral("IMPWIN%1").arg(++serial));
        SchemaInstaller installer;
        // The schema is installed with an empty user and password, and SetUp stops here if the
        // installation fails.
        ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
        // Both data source settings point at the new source, and the key is the same one the tests
        // decrypt with.
        setAuthValue(ConfigValues::NameDS, dsn);
        setAuthValue(ConfigValues::RADIUSDS, dsn);
        setAuthValue(ConfigValues::EncryptionPassword, Key);
        dm = std::make_unique<TRadOEDM>();
        form = std::make_unique<TConvertFrm>(*dm);
        form->show();
    }
    void TearDown() override
    {
        // The form is destroyed before the data module it was built on.
        form.reset();
        dm.reset();
    }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }
    QString valueOf(const QString& user, int attId)
    {
        return scalar(QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = %1 AND ATTID = %2")
                          .arg(SqlText::quote(user))
                          .arg(attId));
    }
    int users() { return scalar("SELECT COUNT(*) FROM LOGONAME").toInt(); }

    const QString Key = QStringLiteral("window-key");
    QString dsn;
    // dialogs records the message boxes the form shows, and files answers the form's file dialog
    // with the path given to answer() and records each dialog it was asked for.
    ScriptedDialogs dialogs;
    ScriptedFileDialogs files;
    std::unique_ptr<TRadOEDM> dm;
    std::unique_ptr<TConvertFrm> form;
};

TEST_P(ImportWindow, UsersFileFromTheFileDialogThroughTheMemoWithTheCommonEnding)
{
    EXPECT_EQ(form->windowTitle(), "Import Users Setup");
    form->LivingstonImportButton->click();  // the explanation is no users file
    EXPECT_EQ(dialogs.texts(), QStringList({"Select a users file to import first."}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGONAME"), "0");
    dialogs.clear();
    const QString path = writeTestFile("users.txt", "alice\tPassword = \"wonder land\"\r\n\tService-Type = Framed-User,\r\n"
                                                "\tFramed-Protocol = PPP");
    // The file's CRLF endings show as LF in the memo.
    files.answer(path);
    form->LivingstonFileButton->click();
    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_EQ(files.shown().first().caption, "Select Unix User File to Convert");
    EXPECT_EQ(form->LivingstonFileEdit->text(), path);
    EXPECT_EQ(form->LivingstonMemo->toPlainText(),
              "alice\tPassword = \"wonder land\"\n\tService-Type = Framed-User,\n\tFramed-Protocol = PPP");

    form->LivingstonImportButton->click();
    // Attribute 2 holds the password in the form PlainAttributeValue turns back into plain text
    // with Key. The Service-Type and Framed-Protocol lines are stored as 2 in attribute 6 and 1 in
    // attribute 7.
    EXPECT_EQ(PlainAttributeValue(valueOf("alice", 2), Key), "wonder land");
    EXPECT_EQ(valueOf("alice", 6), "2");
    EXPECT_EQ(valueOf("alice", 7), "1");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, "Convertsion Complete");
    EXPECT_EQ(dialogs.shown().at(0).caption, "Import Users");
    EXPECT_FALSE(form->ErrorFlag);
    EXPECT_TRUE(form->Converted);
    // A clean import leaves an empty log, not a missing one, which would read "(missing)".
    EXPECT_EQ(conversionLog(), QByteArray());

    // Edited in the memo before the import; the log holds this import's errors only.
    dialogs.clear();
    form->LivingstonMemo->setPlainText("bob\tPassword = \"b\"\n\tWho-Knows = 1");
    form->LivingstonImportButton->click();
    // The error box comes first, and the completion box is still shown after it.
    ASSERT_EQ(dialogs.texts(), QStringList({"There were errors during conversion, see file \"cvtlog.txt\" for details",
                                            "Convertsion Complete"}));
    EXPECT_EQ(dialogs.shown().at(0).caption, "Conversion Errors");
    EXPECT_TRUE(form->ErrorFlag);
    EXPECT_EQ(conversionLog(),
              QByteArray("Error occured during conversion, Who-Knows was not valid.\nUNIX file contained bad Attribute Name.\n"));
}

TEST_P(ImportWindow, CommaFileWithItsPreloadedDescriptionAsComments)
{
    // The memo starts with a description in which every line is a '#' comment, so importing it
    // unchanged adds no users and still reports completion.
    const QStringList description = form->CommaMemo->toPlainText().split('\n');
    ASSERT_GT(description.size(), 10);
    for (const QString& line : description) EXPECT_TRUE(line.startsWith('#')) << line.toStdString();
    form->CommaImportButton->click();
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList({"Conversion Complete"}));
    EXPECT_EQ(dialogs.shown().at(0).caption, "Import Comma File");

    // zoe's password keeps its inner space. yan's RANDOM key becomes a 16-character token key in
    // attribute 76, and its type 2 is stored in attribute 49.
    form->CommaMemo->setPlainText(form->CommaMemo->toPlainText() + "\nzoe,zz top\nyan,,2,RANDOM\n");
    form->CommaImportButton->click();
    EXPECT_EQ(PlainAttributeValue(valueOf("zoe", 2), Key), "zz top");
    EXPECT_EQ(PlainAttributeValue(valueOf("yan", 76), Key).size(), 16);
    EXPECT_EQ(valueOf("yan", 49), "2");
    EXPECT_FALSE(form->ErrorFlag);
}

TEST_P(ImportWindow, CancelStopsALongImportBetweenLinesAndTheWindowCannotCloseMeanwhile)
{
    QStringList lines;
    // Three thousand lines keep the import busy while the zero-delay timer fires.
    for (int i = 0; i < 3000; ++i) lines << QStringLiteral("c%1,pw").arg(i);
    form->CommaMemo->setPlainText(lines.join('\n'));
    bool closeWhileRunning = true;
    // The timer can only fire while the click is still running if the import lets events through
    // between lines. The timer records whether Close was enabled at that moment and then tries to
    // close the window.
    QTimer::singleShot(0, form.get(), [&] {
        closeWhileRunning = form->CloseButton->isEnabled();
        form->close();  // refused while running: it asks to cancel instead
    });
    form->CommaImportButton->click();
    EXPECT_FALSE(closeWhileRunning);
    EXPECT_TRUE(form->isVisible());
    EXPECT_LT(users(), 3000);
    EXPECT_GT(users(), 0);
    EXPECT_TRUE(conversionLog().startsWith(
        QStringLiteral("The import was cancelled before line %1;").arg(users() + 1).toUtf8()))
        << conversionLog().toStdString();
    // Once the import stops, Close is enabled again and Cancel is disabled.
    EXPECT_TRUE(form->CloseButton->isEnabled());
    EXPECT_FALSE(form->CancelButton->isEnabled());
}

// Accounts and a group of this test's own, removed when it ends.
class SystemAccounts {
public:
    // The process id goes into every name, so runs in parallel use different accounts.
    SystemAccounts()
    {
        const QString pid = QString::number(::getpid());
        group = "qrsimp-g-" + pid;
        primary = "qrsimp-p-" + pid;
        listed = "qrsimp-l-" + pid;
        other = "qrsimp-o-" + pid;
        // primary has the group as its primary group (-g), listed has it as a supplementary group
        // (-G), and other belongs to neither.
        run({"/usr/sbin/groupadd", group});
        run({"/usr/sbin/useradd", "--no-create-home", "-g", group, primary});
        run({"/usr/sbin/useradd", "--no-create-home", "-G", group, listed});
        run({"/usr/sbin/useradd", "--no-create-home", other});
    }
    ~SystemAccounts()
    {
        // Users are removed before the group, because groupdel refuses a group that is still some
        // user's primary group.
        for (const QString& u : {primary, listed, other}) run({"/usr/sbin/userdel", u});
        run({"/usr/sbin/groupdel", group});
    }
    // Runs a tool by absolute path with no shell. argv points into the byte arrays in bytes, which
    // stay alive until the child has been waited for. The result is the exit code, or -1 if
    // spawning fails or the child does not exit normally.
    static int run(const QStringList& args)
    {
        std::vector<QByteArray> bytes;
        for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes) argv.push_back(b.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QString group, primary, listed, other;
};

TEST_P(ImportWindow, SystemAccountsTabListsGroupsAndMembersAndImportsTheCheckedOnes)
{
    // groupadd and useradd need root, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can create the accounts";
    SystemAccounts accounts;
    const QString server = TLanManager::LocalServer();
    ASSERT_EQ(form->ServerList->count(), 1);
    EXPECT_EQ(form->ServerList->itemText(0), server);
    // Called directly so the group list is filled for the local server, the only entry.
    form->ServerListChange();
    ASSERT_TRUE(form->GroupList->Contains(accounts.group));
    int g = -1;
    for (int i = 0; i < form->GroupList->Count(); ++i)
        if (form->GroupList->Text(i) == accounts.group) g = i;

    form->GroupList->SetChecked(g, true);  // a click on its check box
    QStringList listed;
    // Checking the group lists its members, each one checked and tied to the local server.
    for (int i = 0; i < form->UserList->Count(); ++i) {
        listed << form->UserList->Text(i);
        EXPECT_TRUE(form->UserList->Checked(i));
        EXPECT_EQ(static_cast<TUserObject*>(form->UserList->Object(i))->Server, server);
    }
    // other is missing because it is not in the group; listed comes before primary in the form's
    // order.
    EXPECT_EQ(listed, QStringList({accounts.listed, accounts.primary}));
    // Unchecking the group empties the user list, and it is checked again before the import.
    form->GroupList->SetChecked(g, false);
    EXPECT_EQ(form->UserList->Count(), 0);
    form->GroupList->SetChecked(g, true);

    form->NTImportButton->click();
    // Each imported member gets the server name in attribute 94, and a user outside the group is
    // not added.
    EXPECT_EQ(valueOf(accounts.primary, 94), server);
    EXPECT_EQ(valueOf(accounts.listed, 94), server);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGONAME WHERE LOGONNAME = " + SqlText::quote(accounts.other)), "0");
    EXPECT_EQ(dialogs.texts(), QStringList({"Conversion Complete"}));
    EXPECT_EQ(dialogs.shown().last().caption, "Import NT Users");

    // The system hands out no passwords: no empty password row, and the log says why.
    TestEnv::exec(dsn, "DELETE FROM ATTUSEDB");
    TestEnv::exec(dsn, "DELETE FROM LOGONAME");
    dialogs.clear();
    // With passwords requested, both members are still added to LOGONAME, but ATTUSEDB stays empty
    // and ErrorFlag is set.
    form->PasswordCheck->setChecked(true);
    form->NTImportButton->click();
    EXPECT_EQ(users(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ATTUSEDB"), "0");
    EXPECT_TRUE(form->ErrorFlag);
    EXPECT_TRUE(conversionLog().contains(("No password was stored for " + accounts.primary).toUtf8()));
}
}  // namespace

// Runs every test of the suite on each driver.
QRS_BOTH_DRIVERS(ImportWindow);
