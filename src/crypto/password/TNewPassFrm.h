#pragma once
// "Change Server Password": asks for the old and the new database encryption
// password, re-encrypts every stored password from the one to the other and
// hands the new one back. The dialog only checks and shows progress; the work
// is TPasswordReencryptor's.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class THdbc;

class TNewPassFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 24;
    static constexpr int MinPasswordLength = 8;
    // Longer keys are ignored by the cipher, which then enciphers unkeyed:
    // such a password would protect nothing. Counted in UTF-8 bytes.
    static constexpr int MaxPasswordBytes = 65;

    // hdbc: the connection to the RADIUS database. title: the caption of the
    // questions and messages (the application title).
    TNewPassFrm(QWidget* owner, THdbc* hdbc, const QString& title = QString());

    QLineEdit* OldPasswordEdit;
    QLineEdit* NewPasswordEdit1;
    QLineEdit* NewPasswordEdit2;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;
    QWidget* Panel1;  // progress panel, hidden until the work starts
    QLabel* UpdatingLabel;
    QProgressBar* ProgressBar1;

    void OkButtonClick();
    void HelpButtonClick();

    // The stored database encryption password the old one must match.
    static QString StoredPassword();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Yes/No information box; true for Yes.
    bool askTryAgain(const QString& question);
    void clearNewPasswords();
    void reencrypt(const QString& oldPassword, const QString& newPassword);
    void advanceProgress();

    THdbc* m_hdbc;
    QString m_title;
    bool m_busy = false;
};

// Shows the dialog modally. Returns the new password when it closed with OK
// (possibly empty: the values are then stored as plain text), otherwise "1".
QString ChangeServerPassword(QWidget* owner, const QString& title, THdbc* hdbc);
