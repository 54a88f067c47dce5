#pragma once
// "Blocked IP, Check Frequency, UDP": the authentication service's settings
// window. The values live in TAuthSettings, the service actions in
// TSettingsService, the test mail in TSMTP and the test page in
// TPagingLibrary; this window shows them and wires the buttons.
#include "TSettingsService.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFormPosition;
class TSMTP;
struct TAuthSettings;

class TBlockIPForm : public QDialog {
    Q_OBJECT
public:
    enum Page { ServicePage = 0, BlockedIPPage = 1, AttackCheckPage = 2, MiscellaneousPage = 3, SecurityPage = 4 };

    explicit TBlockIPForm(QWidget* owner, Page page = ServicePage);
    ~TBlockIPForm() override;

    QTabWidget* PageControl1;
    QTabWidget* NoticePageControl;
    QWidget* SmtpPage;
    QWidget* PagerPage;
    // Service
    QLabel* StatusLabel;
    QPushButton* StartSrvButton;
    QPushButton* StopSrvButton;
    QPushButton* StartSrvDebugButton;
    QCheckBox* AutoStartCheck;
    QLineEdit* UserEdit;
    QLineEdit* DomainEdit;
    QButtonGroup* PermissionsGroup;
    QPushButton* AccessButton;
    QSpinBox* PortEdit;
    QSpinBox* LengthEdit;
    QSpinBox* ThreadEdit;
    QCheckBox* MultiCheck;
    // Blocked IP
    QListWidget* ListBox1;
    QLineEdit* IPAddEdit;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    // Attack Check Frequency
    QSpinBox* MinuteSpin;
    QSpinBox* ThresholdSpin;
    QButtonGroup* AlarmTypeGroup;
    QLineEdit* MailServerEdit;
    QSpinBox* MailServerPortEdit;
    QLineEdit* EmailEdit;
    QLabel* MailStatusPanel;
    QPushButton* TestMailButton;
    QLineEdit* PagerNumEdit;
    QLineEdit* PagerSrvEdit;
    QComboBox* CommPortEdit;
    QComboBox* BaudComboBox;
    QLineEdit* ModemInitEdit;
    QLineEdit* DialStrEdit;
    QPushButton* TestPagerButton;
    // Miscellaneous
    QCheckBox* RequestCheck;
    QCheckBox* ErrorCheck;
    QCheckBox* ChallengeCheck;
    QCheckBox* AcceptCheck;
    // Security
    QCheckBox* RequireAuthenticatorCheck;
    QLineEdit* RequireAuthenticatorNasEdit;
    // Window
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* BitBtn1;
    TFormPosition* FormPosition1;

    bool Loading = false;

    void FormCreate();
    void AddButtonClick();
    void DeleteButtonClick();
    void AlarmTypeGroupClick();
    // True when everything was saved.
    bool Save();
    void OKButtonClick();
    void StartSrvButtonClick();
    void StopSrvButtonClick();
    void StartSrvDebugButtonClick();
    void AutoStartCheckClick();
    void AccessButtonClick();
    void TestMailButtonClick();
    void TestPagerButtonClick();
    void MailStatusChange(int status);

    TSettingsService& Service() { return m_service; }
    TSMTP& Mail() { return *m_mail; }
    // The paging library the pager test loads (beside the program by default).
    QString PagingLibraryPath;

protected:
    void done(int result) override;

private:
    void showSettings(const TAuthSettings& s);
    TAuthSettings collect() const;

    TSettingsService m_service;
    std::unique_ptr<TSMTP> m_mail;
    bool m_sending = false;
    bool m_closeAfterSend = false;  // closed during the test mail
    int m_closeResult = 0;
    bool m_saveAllowed = true;
};

// Shows the window modally on a page.
void ShowAuthSettingsWindow(QWidget* owner, TBlockIPForm::Page page);
