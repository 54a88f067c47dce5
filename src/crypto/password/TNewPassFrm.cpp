/*
 * A modal dialog that changes the database encryption password and re-encrypts every stored
 * password value under the new one. OkButtonClick makes its checks in order and stops at the first
 * that fails: the registry key is usable, the lengths are allowed, the two new entries match, and
 * the old password equals the stored or pending one. Only then does it call reencrypt, which runs
 * TPasswordReencryptor with a progress callback. The new password is written as pending just
 * before the commit and moved into "Password" after it. m_busy is set while the work runs, and
 * reject and OkButtonClick do nothing during that time.
 */
#include "TNewPassFrm.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "Help.h"
#include "ERegistryError.h"
#include "TEncryptionPasswordStore.h"
#include "TPasswordReencryptor.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each re-encrypted row moves the bar 10 of its 100 points, so ten rows fill it and the next row
// starts it again at 10.
constexpr int kProgressStep = 10;

QLineEdit* passwordEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// An empty password is never too short, because empty means the values are kept as plain text. For
// example, "abc" (3 characters) is refused while "" passes.
bool tooShort(const QString& password)
{
    return !password.isEmpty() && password.size() < TNewPassFrm::MinPasswordLength;
}
}  // namespace

// An empty title falls back to the application's display name, which becomes the caption of every
// question and message box.
TNewPassFrm::TNewPassFrm(QWidget* owner, THdbc* hdbc, const QString& title)
    : QDialog(owner), m_hdbc(hdbc), m_title(title.isEmpty() ? QApplication::applicationDisplayName() : title)
{
    setObjectName(QStringLiteral("NewPassFrm"));
    setWindowTitle(QStringLiteral("Change Server Password"));
    setModal(true);

    OldPasswordEdit = passwordEdit("OldPasswordEdit", this);
    NewPasswordEdit1 = passwordEdit("NewPasswordEdit1", this);
    NewPasswordEdit2 = passwordEdit("NewPasswordEdit2", this);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Old Password"), this), 0, 0);
    fields->addWidget(OldPasswordEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("New Password"), this), 1, 0);
    fields->addWidget(NewPasswordEdit1, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("ReEnter New Password"), this), 2, 0);
    fields->addWidget(NewPasswordEdit2, 2, 1);

    OkButton = button(QStringLiteral("&Ok"), "OkButton", this);
    CancelButton = button(QStringLiteral("&Cancel"), "CancelButton", this);
    HelpButton = button(QStringLiteral("&Help"), "HelpButton", this);
    // Enter moves between the fields, so no button is the default one.
    for (QPushButton* b : {OkButton, CancelButton, HelpButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    UpdatingLabel = new QLabel(QStringLiteral("Updating User Passwords..."), Panel1);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(UpdatingLabel);
    panel->addWidget(ProgressBar1);
    Panel1->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Panel1);
    layout->addLayout(buttons);

    setTabOrder(OldPasswordEdit, NewPasswordEdit1);
    setTabOrder(NewPasswordEdit1, NewPasswordEdit2);
    setTabOrder(NewPasswordEdit2, OkButton);
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, HelpButton);
    // The filter is installed only on the three edits, so only they turn Return/Enter into a move
    // to the next field.
    for (QLineEdit* e : {OldPasswordEdit, NewPasswordEdit1, NewPasswordEdit2}) e->installEventFilter(this);

    connect(OkButton, &QPushButton::clicked, this, &TNewPassFrm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TNewPassFrm::reject);
    connect(HelpButton, &QPushButton::clicked, this, &TNewPassFrm::HelpButtonClick);
}

void TNewPassFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the old password each time the dialog is shown, after Qt has applied its own
    // focus.
    OldPasswordEdit->setFocus(Qt::OtherFocusReason);
}

bool TNewPassFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed and focus moves along the tab order. From NewPasswordEdit2 it goes
        // to OkButton, so Enter never submits the form on its own.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNewPassFrm::reject()
{
    // The work in progress cannot be abandoned half-way.
    if (m_busy) return;
    QDialog::reject();
}

bool TNewPassFrm::askTryAgain(const QString& question)
{
    // Any answer other than Yes, including closing the box, counts as No.
    return Dialogs::instance().messageBox(this, question, m_title, Dialogs::Information, Dialogs::YesNo) ==
           Dialogs::Yes;
}

void TNewPassFrm::clearNewPasswords()
{
    NewPasswordEdit1->clear();
    NewPasswordEdit2->clear();
    // Both new fields are cleared and focus returns to the first one, so the pair is typed again
    // together.
    NewPasswordEdit1->setFocus(Qt::OtherFocusReason);
}

QString TNewPassFrm::StoredPassword() { return TEncryptionPasswordStore::Stored(); }

void TNewPassFrm::OkButtonClick()
{
    // This stops a second click from starting another run while the progress loop is still
    // processing events.
    if (m_busy) return;
    // Read and written before anything starts: an unreadable key would pass
    // for "no password", an unwritable one would lose the new password.
    QString why;
    if (!TEncryptionPasswordStore::Usable(&why)) {
        Dialogs::error(QStringLiteral("The encryption password cannot be changed: %1.").arg(why), this);
        return;
    }
    const QString oldPassword = OldPasswordEdit->text();
    if (tooShort(oldPassword)) {
        // A No closes the dialog through QDialog::reject directly. The fields are not cleared on
        // this path.
        if (!askTryAgain(QStringLiteral("OldPassword is invalid, too short.  Try again?"))) QDialog::reject();
        return;
    }
    if (NewPasswordEdit1->text() != NewPasswordEdit2->text()) {
        if (askTryAgain(QStringLiteral("New Passwords do not match.  Try again?")))
            clearNewPasswords();
        else
            QDialog::reject();
        return;
    }
    if (tooShort(NewPasswordEdit1->text())) {
        if (askTryAgain(QStringLiteral("New Password is too short, must be at least 8 characters.  Try again?")))
            clearNewPasswords();
        else
            QDialog::reject();
        return;
    }
    // The limit is counted in UTF-8 bytes, not characters. For example, 40 letters of two bytes
    // each make 80 bytes and are refused, although they are only 40 characters.
    if (NewPasswordEdit1->text().toUtf8().size() > MaxPasswordBytes) {
        if (askTryAgain(QStringLiteral("New Password is too long, must be at most 65 characters "
                                       "(accented letters count double).  Try again?")))
            clearNewPasswords();
        else
            QDialog::reject();
        return;
    }
    // Deciphering under any other password than the one the values were
    // stored with would turn every stored password into garbage.
    // A change that committed while the registry refused its new password
    // left that password pending: either one is then the old password, and
    // the rows themselves refuse the wrong one.
    const std::optional<QString> pending = TEncryptionPasswordStore::Pending();
    // Either the stored or the pending password is accepted as the old one. With stored "A" and
    // pending "B", both "A" and "B" pass, and the reencryptor then rejects rows that do not
    // decipher under the one given.
    if (oldPassword != StoredPassword() && (!pending || oldPassword != *pending)) {
        if (askTryAgain(QStringLiteral("Old Password is incorrect.  Try again?"))) {
            OldPasswordEdit->clear();
            OldPasswordEdit->setFocus(Qt::OtherFocusReason);
        } else {
            QDialog::reject();
        }
        return;
    }
    reencrypt(oldPassword, NewPasswordEdit1->text());
}

void TNewPassFrm::reencrypt(const QString& oldPassword, const QString& newPassword)
{
    // Setting m_busy first makes Cancel, Escape and a second OK do nothing until the run returns.
    // The Ok and Cancel buttons are hidden as well.
    m_busy = true;
    Panel1->show();
    OkButton->hide();
    CancelButton->hide();
    ProgressBar1->setValue(0);
    // The progress panel is painted before the blocking work starts. User input is excluded, so no
    // click is handled during the run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    TPasswordReencryptor work(m_hdbc);
    work.OnRow = [this] { advanceProgress(); };
    // The new password is kept before the rows are committed under it; a
    // password an earlier change left pending stays until this one commits.
    const std::optional<QString> earlier = TEncryptionPasswordStore::Pending();
    // The lambda holds newPassword by reference, which is valid only because Run finishes inside
    // this call. If SetPending raises, the reencryptor rolls everything back.
    work.BeforeCommit = [&newPassword] { TEncryptionPasswordStore::SetPending(newPassword); };
    bool done;
    {
        // The wait cursor is scoped to Run alone, so it is restored before any message box
        // appears.
        WaitCursor hourglass;
        done = work.Run(oldPassword, newPassword);
    }
    // m_busy is cleared before the closing calls, because reject() returns at once while it is
    // set.
    m_busy = false;
    if (!done) {
        // Everything was rolled back: the old password stays the one in use.
        try {
            // The pending value is restored to what it was before the run, or the one BeforeCommit
            // may have written is removed. A registry failure here is swallowed because the
            // rollback error is reported anyway.
            if (earlier) TEncryptionPasswordStore::SetPending(*earlier);
            else TEncryptionPasswordStore::DropPending();
        } catch (const ERegistryError&) {
        }
        Dialogs::error(work.ErrorText(), this);
        // Closing as rejected makes ChangeServerPassword return "1".
        QDialog::reject();
        return;
    }
    try {
        // Settle writes "Password" and then removes the pending value. If it raises, the pending
        // value written before the commit still holds the new password, for start-up or the next
        // change to use.
        TEncryptionPasswordStore::Settle(newPassword);
    } catch (const ERegistryError& e) {
        Dialogs::error(QStringLiteral("The stored passwords are now under the new password, but the registry "
                                      "did not take it: %1. It is kept as the pending password; give it as "
                                      "the old password next time.")
                           .arg(e.message()),
                       this);
    }
    // The dialog is accepted even when Settle failed, because the rows are already committed under
    // the new password and the caller must receive it.
    accept();
}

void TNewPassFrm::advanceProgress()
{
    // A sign of activity, not of the fraction done: 10 ... 100, then 10 again.
    const int v = ProgressBar1->value();
    // For example, 90 becomes 100, and 100 (the maximum) becomes 10 again.
    ProgressBar1->setValue(v >= ProgressBar1->maximum() ? kProgressStep : v + kProgressStep);
    // Events are processed once per row so the bar repaints. Input is still excluded.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TNewPassFrm::HelpButtonClick() { Help::instance().showContext(this, HelpContext); }

QString ChangeServerPassword(QWidget* owner, const QString& title, THdbc* hdbc)
{
    TNewPassFrm dialog(owner, hdbc, title);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The text is read before the edits are cleared, and any result other than Accepted gives "1".
    const QString result = ok ? dialog.NewPasswordEdit1->text() : QStringLiteral("1");
    // All three edits are emptied before the dialog goes out of scope.
    dialog.OldPasswordEdit->clear();
    dialog.NewPasswordEdit1->clear();
    dialog.NewPasswordEdit2->clear();
    return result;
}
