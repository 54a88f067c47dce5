// The "Change Server Password" dialog on the offscreen platform: its checks
// and questions, the cancel and OK results, the progress panel, and the
// rollback a failure leads to.
#include "PasswordFixture.h"

#include "Help.h"
#include "ScriptedDialogs.h"
#include "StoredForm.h"
#include "Registry.h"
#include "TEncryptionPasswordStore.h"
#include "TNewPassFrm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Caption passed both to ChangeServerPassword and to directly built dialogs; PasswordChecks
// requires every question box to carry it as its caption.
const QString kTitle = QStringLiteral("Quillmarsh RADIUS Server");

// Sets the three fields through setText, so no key event or focus handling runs; each test then
// presses OK or Cancel itself.
void fill(TNewPassFrm& dlg, const QString& oldPw, const QString& new1, const QString& new2)
{
    dlg.OldPasswordEdit->setText(oldPw);
    dlg.NewPasswordEdit1->setText(new1);
    dlg.NewPasswordEdit2->setText(new2);
}

// Runs ChangeServerPassword with act working on the dialog once it is shown.
QString changeServerPassword(THdbc* hdbc, const std::function<void(TNewPassFrm&)>& act)
{
    // Captured by reference, so it must outlive the callback; it does, because
    // ChangeServerPassword returns only once the dialog has closed.
    bool reached = false;
    // A zero-delay single shot runs at the first pass of the event loop, and the first loop here
    // is the dialog's modal run inside ChangeServerPassword; scheduling it before the call is what
    // lets act reach the shown dialog.
    QTimer::singleShot(0, [&] {
        // When the active modal widget is not a TNewPassFrm, the cast yields null and act is
        // skipped, so reached stays false and the expectation after the call reports it.
        auto* dlg = qobject_cast<TNewPassFrm*>(QApplication::activeModalWidget());
        if (!dlg) return;
        reached = true;
        act(*dlg);
        if (dlg->isVisible()) dlg->reject();  // never leave a test waiting on the dialog
    });
    // The tests compare this string: the new password after a completed OK, "1" after Cancel,
    // after a No to a question, or after a failure.
    const QString result = ChangeServerPassword(nullptr, kTitle, hdbc);
    EXPECT_TRUE(reached) << "the dialog was not shown modally";
    return result;
}

// Each test gets its own database on the driver given as the parameter; QRS_BOTH_DRIVERS
// instantiates the suite.
class ChangePasswordDialog : public PasswordFixture, public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override { setUpDatabase(GetParam()); }
    void TearDown() override { tearDownDatabase(); }

    // Three rows are stored encrypted under password, and bob's attribute 1 row is stored as plain
    // text that no change may alter; a null QString stands for "no password set".
    void addPasswords(const QString& password)
    {
        addGroupRow(10, 2, EncryptAttributeValue("group secret", password));
        addUserRow("alice", 2, EncryptAttributeValue("alice pw", password));
        addUserRow("bob", 76, EncryptAttributeValue("token key", password));
        addUserRow("bob", 1, "bob");
    }
    // Counterpart of addPasswords: each encrypted row must equal a fresh encryption of its plain
    // value under password, and bob's plain row must be unchanged.
    void expectPasswordsUnder(const QString& password)
    {
        EXPECT_EQ(groupValue(10, 2), EncryptAttributeValue("group secret", password));
        EXPECT_EQ(userValue("alice", 2), EncryptAttributeValue("alice pw", password));
        EXPECT_EQ(userValue("bob", 76), EncryptAttributeValue("token key", password));
        EXPECT_EQ(userValue("bob", 1), "bob");
    }

    // Records each message box shown and answers it from the queue filled by answer(); tests
    // inspect shown(), texts() and lastText().
    ScriptedDialogs dialogs;
};

TEST_P(ChangePasswordDialog, OkFromNoPasswordEncryptsEveryPasswordAndReturnsTheNewOne)
{
    // Nothing is stored as the password, so the old field is left empty and the rows start under
    // no password.
    addPasswords(QString());
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "", "NewPass8", "NewPass8");
        dlg.OkButton->click();
    });
    EXPECT_EQ(result, "NewPass8");
    expectPasswordsUnder("NewPass8");
    // An empty list proves OK went through without a single question or error box; on failure the
    // joined texts are printed.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_P(ChangePasswordDialog, OkWithAnEmptyNewPasswordStoresPlainTextAndReturnsEmpty)
{
    setStoredPassword("OldPass8");
    addPasswords("OldPass8");
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "OldPass8", "", "");
        dlg.OkButton->click();
    });
    EXPECT_EQ(result, "");
    // The empty result must be a non-null QString; expectPasswordsUnder(QString()) then checks
    // that every password row is back to plain text.
    EXPECT_FALSE(result.isNull());
    expectPasswordsUnder(QString());
}

TEST_P(ChangePasswordDialog, CancelReturnsOneAndChangesNothing)
{
    setStoredPassword("OldPass8");
    addPasswords("OldPass8");
    // Snapshot of every row in both tables, compared afterwards to prove nothing was written.
    const QStringList before = allRows();
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "OldPass8", "NewPass8", "NewPass8");
        dlg.CancelButton->click();
    });
    EXPECT_EQ(result, "1");
    EXPECT_EQ(allRows(), before);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_P(ChangePasswordDialog, AWrongOldPasswordIsAskedAboutAndTouchesNoRow)
{
    setStoredPassword("OldPass8");
    addPasswords("OldPass8");
    const QStringList before = allRows();
    // Two answers are queued in order: Yes to the first "incorrect" question, No to the second.
    dialogs.answer(Dialogs::Yes);
    dialogs.answer(Dialogs::No);
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "Wrong-Pw", "NewPass8", "NewPass8");
        // The click runs the checks and the scripted question synchronously, so the expectations
        // that follow already see the state after the Yes.
        dlg.OkButton->click();
        // Yes: still open, the old field emptied for another try.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.OldPasswordEdit->text(), "");
        EXPECT_EQ(dlg.focusWidget(), dlg.OldPasswordEdit);
        EXPECT_EQ(dlg.NewPasswordEdit1->text(), "NewPass8");
        dlg.OldPasswordEdit->setText("Still-Wrong");
        dlg.OkButton->click();  // No: closed with the cancel result
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(result, "1");
    // Both wrong attempts raise the same question, once each.
    EXPECT_EQ(dialogs.texts(),
              QStringList({"Old Password is incorrect.  Try again?", "Old Password is incorrect.  Try again?"}));
    EXPECT_EQ(allRows(), before);
}

TEST_P(ChangePasswordDialog, AFailureOnARowRollsBackShowsTheDiagnosticAndCancels)
{
    // After the rollback no new password is pending.
    addPasswords(QString());
    // zed's plain row is added last, and the database refuses any update of it, so the change
    // fails partway after other rows were rewritten.
    addUserRow("zed", 3, "zed pw");
    rejectUpdatesOf("zed");
    const QStringList before = allRows();
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "", "NewPass8", "NewPass8");
        dlg.OkButton->click();
    });
    EXPECT_EQ(result, "1");
    EXPECT_EQ(allRows(), before);
    // Exactly one box appears, an error carrying the database's own diagnostic.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_TRUE(dialogs.lastText().contains("row refused by the test")) << dialogs.lastText().toStdString();
    // A failed change must not leave a pending password behind.
    EXPECT_FALSE(TEncryptionPasswordStore::Pending().has_value());
}

TEST_P(ChangePasswordDialog, AnUnreadableRegistryRefusesTheChangeBeforeAnyRow)
{
    addPasswords("OldPass8");
    const QStringList before = allRows();
    // A hive that cannot be read must not pass for "no password".
    const QString hive = Registry().hiveFile(RegRoot::LocalMachine);
    // Replacing the hive file with a directory at the same path makes reading the registry fail;
    // the directory is removed again after the dialog closes.
    ASSERT_TRUE(QFile::remove(hive));
    ASSERT_TRUE(QDir().mkdir(hive));
    const QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "", "NewPass8", "NewPass8");
        dlg.OkButton->click();
        // After the error box the dialog stays open; the helper's reject then closes it, which
        // gives the "1" result.
        EXPECT_TRUE(dlg.isVisible());
    });
    QDir().rmdir(hive);
    EXPECT_EQ(result, "1");
    EXPECT_EQ(allRows(), before);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_TRUE(dialogs.lastText().startsWith("The encryption password cannot be changed: ")) << dialogs.lastText().toStdString();
}

TEST_P(ChangePasswordDialog, APendingPasswordLeftByARegistryFailureIsTheOldOneNextTime)
{
    // The rows were committed under the pending password; the registry kept the older one.
    setStoredPassword("OldPass8");
    // The registry still holds OldPass8 while the rows are under the pending MidPass8, as a change
    // that committed its rows but never updated the registry would leave them.
    TEncryptionPasswordStore::SetPending("MidPass8");
    addPasswords("MidPass8");
    const QStringList before = allRows();
    // OldPass8 matches the stored password, yet the rows do not decipher under it, so the change
    // is refused and the pending password is kept.
    QString result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "OldPass8", "NewPass9", "NewPass9");
        dlg.OkButton->click();
    });
    // The rows refuse the password they are not under, and nothing is lost.
    EXPECT_EQ(result, "1");
    EXPECT_EQ(allRows(), before);
    EXPECT_TRUE(dialogs.lastText().contains("does not decipher under the old password")) << dialogs.lastText().toStdString();
    EXPECT_EQ(TEncryptionPasswordStore::Pending(), std::optional<QString>("MidPass8"));

    // With the pending password given as the old one, the change succeeds, the registry takes
    // NewPass9, and the pending entry is cleared.
    result = changeServerPassword(Hdbc1, [](TNewPassFrm& dlg) {
        fill(dlg, "MidPass8", "NewPass9", "NewPass9");
        dlg.OkButton->click();
    });
    EXPECT_EQ(result, "NewPass9");
    expectPasswordsUnder("NewPass9");
    EXPECT_EQ(storedPassword(), "NewPass9");
    EXPECT_FALSE(TEncryptionPasswordStore::Pending().has_value());
}

TEST_P(ChangePasswordDialog, TheProgressPanelReplacesTheButtonsAndCyclesItsBar)
{
    // Twelve rows: 10, 20, ..., 100, then 10 and 20 again.
    for (int i = 0; i < 12; ++i) addUserRow(QStringLiteral("user%1").arg(i), 2, "pw");
    // Built directly rather than through ChangeServerPassword, so there is no modal loop:
    // OkButtonClick runs the whole change synchronously and the panel can be inspected after it
    // returns.
    TNewPassFrm dlg(nullptr, Hdbc1, kTitle);
    dlg.show();
    EXPECT_TRUE(dlg.Panel1->isHidden());
    fill(dlg, "", "NewPass8", "NewPass8");
    dlg.OkButtonClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Panel1->isHidden());
    EXPECT_TRUE(dlg.OkButton->isHidden());
    EXPECT_TRUE(dlg.CancelButton->isHidden());
    // A value of 20 rather than 100 shows the bar wrapped around instead of stopping at its
    // maximum.
    EXPECT_EQ(dlg.ProgressBar1->value(), 20);
    // The twelfth row, user11, was written as well, so the wrap did not end the work.
    EXPECT_EQ(userValue("user11", 2), EncryptAttributeValue("pw", "NewPass8"));
}

QRS_BOTH_DRIVERS(ChangePasswordDialog);

// The checks before any work: each question with its Yes and No.
struct CheckCase {
    const char* name;
    const char* stored;
    const char* oldPw;
    const char* new1;
    const char* new2;
    const char* question;
    // Dialogs::Yes or Dialogs::No, queued before the click and returned by the scripted question.
    int answer;
    // After Yes: which fields were emptied and where the focus is.
    bool newCleared = false;
    bool oldCleared = false;
    // objectName of the widget expected to have focus after Yes; nullptr skips the focus check.
    const char* focus = nullptr;
};

// Makes gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// 66 bytes: one more than the cipher takes as a key.
const char kTooLong[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
// The "too long" question shown for kTooLong in both new-password fields.
const char kTooLongQuestion[] =
    "New Password is too long, must be at most 65 characters (accented letters count double).  Try again?";

// Entries without the last three fields take the defaults: nothing cleared and no focus check. For
// example, "seven77" has 7 characters, one below the 8 that the new-password question names.
const CheckCase kChecks[] = {
    {"OldTooShortYes", "", "seven77", "NewPass8", "NewPass8", "OldPassword is invalid, too short.  Try again?",
     Dialogs::Yes, false, false, nullptr},
    {"OldTooShortNo", "", "seven77", "NewPass8", "NewPass8", "OldPassword is invalid, too short.  Try again?",
     Dialogs::No},
    {"MismatchYes", "", "", "NewPass8", "NewPass9", "New Passwords do not match.  Try again?", Dialogs::Yes,
     true, false, "NewPasswordEdit1"},
    {"MismatchNo", "", "", "NewPass8", "NewPass9", "New Passwords do not match.  Try again?", Dialogs::No},
    {"NewTooShortYes", "", "", "seven77", "seven77",
     "New Password is too short, must be at least 8 characters.  Try again?", Dialogs::Yes, true, false,
     "NewPasswordEdit1"},
    {"NewTooShortNo", "", "", "seven77", "seven77",
     "New Password is too short, must be at least 8 characters.  Try again?", Dialogs::No},
    {"NewTooLongYes", "", "", kTooLong, kTooLong, kTooLongQuestion, Dialogs::Yes, true, false, "NewPasswordEdit1"},
    {"NewTooLongNo", "", "", kTooLong, kTooLong, kTooLongQuestion, Dialogs::No},
    {"EmptyOldWhilePasswordSetYes", "OldPass8", "", "NewPass8", "NewPass8", "Old Password is incorrect.  Try again?",
     Dialogs::Yes, false, true, "OldPasswordEdit"},
    {"OldGivenWhileNoneSetNo", "", "OldPass8", "NewPass8", "NewPass8", "Old Password is incorrect.  Try again?",
     Dialogs::No},
};

class PasswordChecks : public PasswordFixture, public ::testing::TestWithParam<CheckCase> {
protected:
    // The checks come before any database work; one driver shows that none happens.
    void SetUp() override { setUpDatabase(TestDriver::SQLite); }
    void TearDown() override { tearDownDatabase(); }
    ScriptedDialogs dialogs;
};

TEST_P(PasswordChecks, AsksTheQuestionAndStaysOrCancels)
{
    const CheckCase c = GetParam();
    // An empty stored value means no password is set; the alice row is then stored as
    // EncryptAttributeValue gives it for an empty password.
    setStoredPassword(c.stored);
    addUserRow("alice", 2, EncryptAttributeValue("alice pw", c.stored));
    const QStringList before = allRows();
    TNewPassFrm dlg(nullptr, Hdbc1, kTitle);
    dlg.show();
    fill(dlg, c.oldPw, c.new1, c.new2);
    // Exactly one answer is queued, since each case expects exactly one question.
    dialogs.answer(c.answer);
    dlg.OkButton->click();

    ASSERT_EQ(dialogs.shown().size(), 1);
    const ScriptedDialogs::Shown& box = dialogs.shown()[0];
    EXPECT_EQ(box.text, c.question);
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.icon, Dialogs::Information);
    EXPECT_EQ(box.buttons, Dialogs::YesNo);
    // No closes the dialog with Rejected; Yes keeps it open with some fields emptied for another
    // try.
    if (c.answer == Dialogs::No) {
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    } else {
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.NewPasswordEdit1->text().isEmpty(), c.newCleared);
        EXPECT_EQ(dlg.NewPasswordEdit2->text().isEmpty(), c.newCleared);
        // The old field is empty either because Yes cleared it or because it was left empty to
        // begin with.
        EXPECT_EQ(dlg.OldPasswordEdit->text().isEmpty(), c.oldCleared || QString(c.oldPw).isEmpty());
        if (c.focus) {
            EXPECT_EQ(dlg.focusWidget()->objectName(), c.focus);
        }
    }
    // In both branches no row and no stored password may change.
    EXPECT_EQ(allRows(), before);
    EXPECT_EQ(storedPassword(), c.stored);
}

// The name generator takes each case's name, so the instances are listed as
// Questions/PasswordChecks.MismatchYes and so on.
INSTANTIATE_TEST_SUITE_P(Questions, PasswordChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Registers itself as the Help instance for its lifetime and records each context asked for; the
// destructor unregisters it, so no later call reaches a destroyed object.
class RecordingHelp : public Help {
public:
    RecordingHelp() { Help::setInstance(this); }
    ~RecordingHelp() override { Help::setInstance(nullptr); }
    void showContext(QWidget*, int context) override { contexts << context; }
    void showIndex(QWidget*, const QString&) override {}
    QList<int> contexts;
};

TEST(PasswordDialogKeys, EnterMovesToTheNextControlAndNeverCloses)
{
    ScriptedDialogs dialogs;
    // A null connection is enough, because only keyboard handling is exercised.
    TNewPassFrm dlg(nullptr, nullptr, kTitle);
    dlg.show();
    // The window must be active for focusWidget and the synthesized key clicks to refer to the
    // dialog.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.OldPasswordEdit);
    QTest::keyClick(dlg.OldPasswordEdit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.NewPasswordEdit1);
    // Key_Enter behaves like Key_Return.
    QTest::keyClick(dlg.NewPasswordEdit1, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dlg.NewPasswordEdit2);
    QTest::keyClick(dlg.NewPasswordEdit2, Qt::Key_Return);
    // From the last edit, Return moves focus to OK instead of pressing it, so the dialog stays
    // open and no check or question runs.
    EXPECT_EQ(QApplication::focusWidget(), dlg.OkButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(PasswordDialogKeys, HelpShowsItsContext)
{
    RecordingHelp help;
    TNewPassFrm dlg(nullptr, nullptr, kTitle);
    dlg.HelpButton->click();
    // Clicking Help passes HelpContext to showContext exactly once.
    EXPECT_EQ(help.contexts, QList<int>{TNewPassFrm::HelpContext});
    EXPECT_EQ(TNewPassFrm::HelpContext, 24);
}

}  // namespace
