/*
 * Builds and runs the authentication service's settings dialog: five tabs of widgets whose values
 * showSettings fills from a TAuthSettings and collect reads back into one. The constructor lays
 * out the tabs in the order of the Page enum, connects the buttons, then calls FormCreate.
 * FormCreate opens the service through m_service and loads the blocked list and the settings; when
 * access is denied it forbids saving. Save checks the NAS list, then inside TWaitCommand::run
 * writes the blocked file, then the registry, then restarts a running service. The test mail and
 * done share m_sending and m_closeAfterSend, so closing during a send cancels it and the window
 * closes only once SendMail has returned.
 */
#include "TBlockIPForm.h"

#include "Dialogs.h"
#include "TServiceButtons.h"
#include "EServiceMgrError.h"
#include "ServiceContract.h"
#include "TAuthSettings.h"
#include "TErrorDisplay.h"
#include "TFormPosition.h"
#include "TNewReg.h"
#include "TPagingLibrary.h"
#include "TSMTP.h"
#include "TServiceManager.h"
#include "TWaitCommand.h"
#include "WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Passed unchanged as the access mask to GrantAccess when AccessButtonClick allows or denies a
// user.
constexpr quint32 ServiceAllAccess = 0xF01FF;
// Given to TSMTP::TimeOut for each test mail.
constexpr int MailTimeOutSeconds = 30;
// The only choices in the Comm Port and Baud Rate boxes. showSettings selects a stored value by
// its index here, so a value not in these lists selects nothing, and collect then turns it into an
// empty string.
const QStringList CommPorts{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")};
const QStringList BaudRates{QStringLiteral("300"),  QStringLiteral("1200"), QStringLiteral("2400"),
                            QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200")};
const QString SameHint = QStringLiteral("Leave Blank unless you are having problems");

// Sets the Qt object name, and the tooltip when a hint is given. It returns the same pointer with
// its own type, so a widget can be built, named and assigned in one expression.
template <class W>
W* named(W* w, const char* name, const QString& hint = QString())
{
    w->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) w->setToolTip(hint);
    return w;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* b = named(new QPushButton(caption, parent), name, hint);
    // With auto-default on, a push button that gets focus in a dialog becomes the default button,
    // and Enter would click it.
    b->setAutoDefault(false);
    return b;
}

QSpinBox* spin(QWidget* parent, const char* name, int low, int high)
{
    auto* s = named(new QSpinBox(parent), name);
    // The range clamps both what the user types and what showSettings sets. A loaded value outside
    // it is shown clamped and is saved clamped by the next Save.
    s->setRange(low, high);
    return s;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& hint = QString())
{
    return named(new QLineEdit(parent), name, hint);
}

// A radio group: the buttons with ids 0..n-1 in a box of `columns` columns.
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& items, int columns)
{
    // The group and the grid are parented to the box, so they are deleted with it. Ids follow the
    // item order, and checkedId returns them to the handlers.
    auto* group = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        // Buttons fill the grid row by row. With four items in two columns, item 2 goes to row 1,
        // column 0, and item 3 to row 1, column 1.
        grid->addWidget(r, i / columns, i % columns);
    }
    return group;
}

// "text" after a spin edit, as in "Check For Attack Every: [20] Minutes."
QWidget* withUnit(QWidget* parent, QWidget* field, const QString& unit)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    // Zero margins keep the spin box in line with the plain fields of the same form row. The
    // stretch keeps the unit label right beside the field.
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field);
    h->addWidget(new QLabel(unit, w));
    h->addStretch(1);
    return w;
}
}  // namespace

// m_service is built from the service name in ServiceContract, but it is opened only in
// FormCreate. The SMTP object exists from here so its signal can be connected below.
TBlockIPForm::TBlockIPForm(QWidget* owner, Page page)
    : QDialog(owner), m_service(QString::fromLatin1(ServiceContract::Authentication.serviceName)),
      m_mail(std::make_unique<TSMTP>())
{
    setObjectName(QStringLiteral("BlockIPForm"));
    setWindowTitle(QStringLiteral("Blocked IP, Check Frequency, UDP"));
    // A public member, so a caller can still replace it after construction and before the pager
    // test runs.
    PagingLibraryPath = TPagingLibrary::DefaultPath();
    auto* layout = new QVBoxLayout(this);
    // Tabs are added below in the order of the Page enum (Service 0 to Security 4).
    // setCurrentIndex(page) at the end and Save's jump to SecurityPage both depend on that order.
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1, 1);

    // Service.
    auto* service = new QWidget;
    auto* sv = new QVBoxLayout(service);
    auto* state = new QHBoxLayout;
    state->addWidget(new QLabel(QStringLiteral("Radius Authentication Service State:"), service));
    StatusLabel = named(new QLabel(service), "StatusLabel");
    state->addWidget(StatusLabel, 1);
    sv->addLayout(state);
    auto* buttons = new QHBoxLayout;
    StartSrvButton = button(service, "StartSrvButton", QStringLiteral("Start"));
    StopSrvButton = button(service, "StopSrvButton", QStringLiteral("Stop"));
    StartSrvDebugButton = button(service, "StartSrvDebugButton", QStringLiteral("Start Debug"));
    AutoStartCheck = named(new QCheckBox(QStringLiteral("Auto Start"), service), "AutoStartCheck",
                           QStringLiteral("Start Authentication Service at during NT Startup"));
    for (QWidget* w : {static_cast<QWidget*>(StartSrvButton), static_cast<QWidget*>(StopSrvButton),
                       static_cast<QWidget*>(StartSrvDebugButton), static_cast<QWidget*>(AutoStartCheck)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    sv->addLayout(buttons);

    auto* security = named(new QGroupBox(QStringLiteral("Security On Service"), service), "SecurityGroup");
    auto* secv = new QVBoxLayout(security);
    auto* secForm = new QFormLayout;
    UserEdit = edit(security, "UserEdit");
    DomainEdit = edit(security, "DomainEdit");
    secForm->addRow(QStringLiteral("User (From Admin)"), UserEdit);
    secForm->addRow(QStringLiteral("NT Domain"), DomainEdit);
    secv->addLayout(secForm);
    auto* permBox = named(new QGroupBox(security), "PermissionsGroup");
    PermissionsGroup = radioGroup(permBox, {QStringLiteral("Allow"), QStringLiteral("Deny"), QStringLiteral("Revoke")}, 3);
    // With Allow (id 0) checked from the start, AccessButtonClick never sees a checkedId of -1. A
    // -1 would reach GrantAccess as a deny.
    PermissionsGroup->button(0)->setChecked(true);
    secv->addWidget(permBox);
    AccessButton = button(security, "AccessButton", QStringLiteral("Set"));
    secv->addWidget(AccessButton, 0, Qt::AlignRight);
    sv->addWidget(security);

    auto* params = named(new QGroupBox(QStringLiteral("RADIUS Parameters"), service), "ParamsGroup");
    auto* pf = new QFormLayout(params);
    PortEdit = spin(params, "PortEdit", 0, 32768);
    // The minimum of 256 equals TAuthSettings' default packetLength, so design values fit the
    // range.
    LengthEdit = spin(params, "LengthEdit", 256, 4096);
    ThreadEdit = spin(params, "ThreadEdit", 0, 100);
    MultiCheck = named(new QCheckBox(QStringLiteral("DisAllow Mutiple Sessions"), params), "MultiCheck");
    pf->addRow(QStringLiteral("Receive Packets on UDP Port:"), PortEdit);
    pf->addRow(QStringLiteral("Reject Packets longer than:"), withUnit(params, LengthEdit, QStringLiteral("bytes.")));
    pf->addRow(QStringLiteral("Number of RADIUS Threads"), ThreadEdit);
    pf->addRow(MultiCheck);
    sv->addWidget(params);
    sv->addStretch(1);
    PageControl1->addTab(service, QStringLiteral("Service"));

    // Blocked IP.
    auto* blocked = new QWidget;
    auto* bv = new QGridLayout(blocked);
    bv->addWidget(new QLabel(QStringLiteral("Blocked IP Addresses:"), blocked), 0, 0);
    ListBox1 = named(new QListWidget(blocked), "ListBox1");
    bv->addWidget(ListBox1, 1, 0, 4, 1);
    bv->addWidget(new QLabel(QStringLiteral("Add IP Address:"), blocked), 0, 1);
    IPAddEdit = edit(blocked, "IPAddEdit");
    IPAddEdit->setText(QStringLiteral("0.0.0.0"));
    bv->addWidget(IPAddEdit, 1, 1);
    AddButton = button(blocked, "AddButton", QStringLiteral("Add"));
    DeleteButton = button(blocked, "DeleteButton", QStringLiteral("Remove"));
    bv->addWidget(AddButton, 2, 1);
    bv->addWidget(DeleteButton, 3, 1);
    bv->setRowStretch(4, 1);
    PageControl1->addTab(blocked, QStringLiteral("Blocked IP "));

    // Attack Check Frequency, with the alarm pages.
    auto* attack = new QWidget;
    auto* av = new QVBoxLayout(attack);
    auto* af = new QFormLayout;
    MinuteSpin = spin(attack, "MinuteSpin", 0, 60);
    ThresholdSpin = spin(attack, "ThresholdSpin", 0, 200);
    af->addRow(QStringLiteral("Check For Attack Every:"), withUnit(attack, MinuteSpin, QStringLiteral("Minutes.")));
    af->addRow(QStringLiteral("Set Error Threshold to:"), withUnit(attack, ThresholdSpin, QStringLiteral("Errors.")));
    av->addLayout(af);
    auto* alarmBox = named(new QGroupBox(QStringLiteral("Alarm Type"), attack), "AlarmTypeBox");
    // Ids: 0 System Beep, 1 Pager, 2 Email, 3 All. These are the numbers AlarmTypeGroupClick tests
    // and that are stored as alarmType.
    AlarmTypeGroup = radioGroup(alarmBox, {QStringLiteral("System Beep"), QStringLiteral("Pager"), QStringLiteral("Email"),
                                           QStringLiteral("All")}, 2);
    av->addWidget(alarmBox);
    NoticePageControl = named(new QTabWidget(attack), "NoticePageControl");
    // Kept as members so AlarmTypeGroupClick can look up their tab indexes by widget.
    SmtpPage = new QWidget;
    auto* mf = new QFormLayout(SmtpPage);
    MailServerEdit = edit(SmtpPage, "MailServerEdit");
    MailServerPortEdit = spin(SmtpPage, "MailServerPortEdit", 0, 32768);
    EmailEdit = edit(SmtpPage, "EmailEdit");
    mf->addRow(QStringLiteral("SMTP Mail Server"), MailServerEdit);
    mf->addRow(QStringLiteral("SMTP Port"), MailServerPortEdit);
    mf->addRow(QStringLiteral("Send Email To"), EmailEdit);
    MailStatusPanel = named(new QLabel(QStringLiteral(" Test Status"), SmtpPage), "MailStatusPanel");
    MailStatusPanel->setFrameShape(QFrame::Panel);
    MailStatusPanel->setFrameShadow(QFrame::Sunken);
    TestMailButton = button(SmtpPage, "TestMailButton", QStringLiteral("&Test"));
    auto* mailTest = new QHBoxLayout;
    mailTest->addWidget(MailStatusPanel, 1);
    mailTest->addWidget(TestMailButton);
    mf->addRow(mailTest);
    NoticePageControl->addTab(SmtpPage, QStringLiteral("SMTP"));
    PagerPage = new QWidget;
    auto* pgf = new QFormLayout(PagerPage);
    PagerNumEdit = edit(PagerPage, "PagerNumEdit", QStringLiteral("Pager Identification Number with NO '-'"));
    PagerSrvEdit = edit(PagerPage, "PagerSrvEdit", QStringLiteral("Pager Service Phone Number, '-' are OK"));
    CommPortEdit = named(new QComboBox(PagerPage), "CommPortEdit", QStringLiteral("Comm Port with Modem"));
    CommPortEdit->addItems(CommPorts);
    BaudComboBox = named(new QComboBox(PagerPage), "BaudComboBox", QStringLiteral("Baud Rate at Pager Service Provider"));
    BaudComboBox->addItems(BaudRates);
    ModemInitEdit = edit(PagerPage, "ModemInitEdit", SameHint);
    DialStrEdit = edit(PagerPage, "DialStrEdit", SameHint);
    TestPagerButton = button(PagerPage, "TestPagerButton", QStringLiteral("Te&st"));
    pgf->addRow(QStringLiteral("Pager Number"), PagerNumEdit);
    pgf->addRow(QStringLiteral("Pager Service Number"), PagerSrvEdit);
    pgf->addRow(QStringLiteral("Comm Port"), CommPortEdit);
    pgf->addRow(QStringLiteral("Baud Rate"), BaudComboBox);
    pgf->addRow(QStringLiteral("Modem Initialization String"), ModemInitEdit);
    pgf->addRow(QStringLiteral("Dial String"), DialStrEdit);
    pgf->addRow(TestPagerButton);
    NoticePageControl->addTab(PagerPage, QStringLiteral("Pager"));
    av->addWidget(NoticePageControl, 1);
    PageControl1->addTab(attack, QStringLiteral("Attack Check Frequency"));

    // Miscellaneous.
    auto* misc = new QWidget;
    auto* mv = new QVBoxLayout(misc);
    auto* logBox = named(new QGroupBox(QStringLiteral("Log Events"), misc), "LogEventsGroup");
    auto* lv = new QVBoxLayout(logBox);
    RequestCheck = named(new QCheckBox(QStringLiteral("Requests"), logBox), "RequestCheck");
    ErrorCheck = named(new QCheckBox(QStringLiteral("Errors"), logBox), "ErrorCheck");
    ChallengeCheck = named(new QCheckBox(QStringLiteral("Challenge-Response"), logBox), "ChallengeCheck");
    AcceptCheck = named(new QCheckBox(QStringLiteral("Accepts"), logBox), "AcceptCheck");
    for (QCheckBox* c : {RequestCheck, ErrorCheck, ChallengeCheck, AcceptCheck}) lv->addWidget(c);
    mv->addWidget(logBox);
    mv->addStretch(1);
    PageControl1->addTab(misc, QStringLiteral("Miscellaneous"));

    // Security: the defence against forged requests the service already obeys.
    auto* sec = new QWidget;
    auto* secPage = new QVBoxLayout(sec);
    auto* authBox = named(new QGroupBox(QStringLiteral("Message-Authenticator"), sec), "MessageAuthenticatorGroup");
    auto* abv = new QVBoxLayout(authBox);
    const QString defends = QStringLiteral(
        "Refuse Access-Requests without a valid Message-Authenticator: defends against forged requests "
        "and forged replies (Blast-RADIUS) from anyone who can reach the port or sit between NAS and server. "
        "Only for NAS clients that send the attribute.");
    RequireAuthenticatorCheck = named(new QCheckBox(QStringLiteral("Require Message-Authenticator (all NAS clients)"), authBox),
                                      "RequireAuthenticatorCheck", defends);
    abv->addWidget(RequireAuthenticatorCheck);
    // Save splits this field on blanks, commas or semicolons and refuses any part that is not a
    // dotted IPv4 address.
    abv->addWidget(new QLabel(QStringLiteral("Require it only from these NAS addresses (blanks or commas between):"), authBox));
    RequireAuthenticatorNasEdit = edit(authBox, "RequireAuthenticatorNasEdit", defends);
    abv->addWidget(RequireAuthenticatorNasEdit);
    secPage->addWidget(authBox);
    secPage->addStretch(1);
    PageControl1->addTab(sec, QStringLiteral("Security"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKButton = button(this, "OKButton", QStringLiteral("&OK"), QStringLiteral("Apply Changes and Close"));
    CancelButton = button(this, "CancelButton", QStringLiteral("&Cancel"), QStringLiteral("Ignore Changes and Close"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("&Apply"), QStringLiteral("Apply Changes Now"));
    for (QPushButton* b : {OKButton, CancelButton, BitBtn1}) bottom->addWidget(b);
    layout->addLayout(bottom);

    // The service controls stay disabled until FormCreate has opened the service. Their handlers
    // therefore do not run from the window without a service manager.
    for (QWidget* w : {static_cast<QWidget*>(StartSrvButton), static_cast<QWidget*>(StopSrvButton),
                       static_cast<QWidget*>(StartSrvDebugButton), static_cast<QWidget*>(AutoStartCheck),
                       static_cast<QWidget*>(AccessButton)})
        w->setEnabled(false);

    connect(AddButton, &QPushButton::clicked, this, &TBlockIPForm::AddButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TBlockIPForm::DeleteButtonClick);
    // idClicked fires only on user clicks. showSettings calls AlarmTypeGroupClick itself after
    // checking a button from the loaded settings.
    connect(AlarmTypeGroup, &QButtonGroup::idClicked, this, &TBlockIPForm::AlarmTypeGroupClick);
    // Apply calls Save directly and ignores its result. OK goes through OKButtonClick so the
    // window can stay open when saving fails.
    connect(BitBtn1, &QPushButton::clicked, this, &TBlockIPForm::Save);
    connect(OKButton, &QPushButton::clicked, this, &TBlockIPForm::OKButtonClick);
    // Cancel's reject and OK's accept both end in the overridden done.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(StartSrvButton, &QPushButton::clicked, this, &TBlockIPForm::StartSrvButtonClick);
    connect(StopSrvButton, &QPushButton::clicked, this, &TBlockIPForm::StopSrvButtonClick);
    connect(StartSrvDebugButton, &QPushButton::clicked, this, &TBlockIPForm::StartSrvDebugButtonClick);
    connect(AutoStartCheck, &QCheckBox::clicked, this, &TBlockIPForm::AutoStartCheckClick);
    connect(AccessButton, &QPushButton::clicked, this, &TBlockIPForm::AccessButtonClick);
    connect(TestMailButton, &QPushButton::clicked, this, &TBlockIPForm::TestMailButtonClick);
    connect(TestPagerButton, &QPushButton::clicked, this, &TBlockIPForm::TestPagerButtonClick);
    // The mail object reports progress while SendMail runs, and each report updates the SMTP test
    // panel.
    connect(m_mail.get(), &TSMTP::statusChanged, this, &TBlockIPForm::MailStatusChange);

    // Restores the geometry that done saves under "BlockIPForm".
    FormPosition1 = new TFormPosition(this, QStringLiteral("BlockIPForm"));
    FormPosition1->RestorePosition();
    PageControl1->setCurrentIndex(page);
    // Runs last because it fills and enables widgets built above.
    FormCreate();
}

TBlockIPForm::~TBlockIPForm() = default;

void TBlockIPForm::FormCreate()
{
    Loading = true;
    const TNewReg reg(ConfigFamily::AuthService);
    // If opening fails for a reason other than access denied, the error is shown, but the settings
    // still load and saving stays allowed. Only the service controls remain disabled.
    const TSettingsService::Opened opened = m_service.Open();
    if (opened.ok) {
        TServiceManager* m = m_service.Manager();
        StatusLabel->setText(m->StateName());
        // A StartType of 2 checks Auto Start. setChecked emits no clicked signal, so
        // AutoStartCheckClick does not run here.
        AutoStartCheck->setChecked(m->StartType == 2);
        for (QWidget* w : {static_cast<QWidget*>(StartSrvButton), static_cast<QWidget*>(StopSrvButton),
                           static_cast<QWidget*>(AutoStartCheck), static_cast<QWidget*>(AccessButton),
                           static_cast<QWidget*>(StartSrvDebugButton)})
            w->setEnabled(true);
    } else {
        Dialogs::instance().messageBox(this, opened.text, opened.caption, Dialogs::Error, Dialogs::OkOnly);
        if (opened.accessDenied) {
            // Nothing was loaded: saving now would replace the stored
            // settings and list with the design values.
            m_saveAllowed = false;
            BitBtn1->setEnabled(false);
            OKButton->setToolTip(QStringLiteral("Close"));
            // Fills the widgets with design values. Because m_saveAllowed is false, neither Apply
            // nor OK can write them back. This return also leaves Loading set.
            showSettings(TAuthSettings());
            return;
        }
    }

    ListBox1->clear();
    // LoadBlocked gives an empty list for an unreadable file, so the list then starts empty.
    ListBox1->addItems(TAuthSettings::LoadBlocked(TAuthSettings::BlockedFilePath(reg)));
    TAuthSettings s;
    QString portError;
    // A mail port that is not a number leaves that field at its design value while the rest loads.
    // The error is shown only after the widgets are filled.
    s.Load(reg, &portError);
    showSettings(s);
    if (!portError.isEmpty()) TErrorDisplay::error(portError, this);
    // Loading is cleared only on this path, after showSettings has filled every widget.
    Loading = false;
}

void TBlockIPForm::showSettings(const TAuthSettings& s)
{
    MinuteSpin->setValue(s.attackCheckTime);
    ThresholdSpin->setValue(s.attackErrorThreshold);
    PortEdit->setValue(s.udpPort);
    LengthEdit->setValue(s.packetLength);
    // An alarmType with no matching button, such as -1 or 4, leaves the current check as it was.
    // AlarmTypeGroupClick then sets the notice tabs to match whichever button is checked.
    if (QAbstractButton* b = AlarmTypeGroup->button(s.alarmType)) b->setChecked(true);
    AlarmTypeGroupClick();
    EmailEdit->setText(s.mailAlertTo);
    MailServerEdit->setText(s.mailServer);
    MailServerPortEdit->setValue(s.mailServerPort);
    ThreadEdit->setValue(s.threads);
    MultiCheck->setChecked(s.multiSessionDetect);
    ErrorCheck->setChecked(s.logErrors);
    AcceptCheck->setChecked(s.logAccepts);
    RequestCheck->setChecked(s.logRequests);
    ChallengeCheck->setChecked(s.logChallenge);
    PagerNumEdit->setText(s.pagerNumber);
    PagerSrvEdit->setText(s.pagerServiceNumber);
    // indexOf returns -1 for a value not in the list, and index -1 leaves the box with no
    // selection. Example: a stored "COM5" is shown blank and later saved as an empty string.
    CommPortEdit->setCurrentIndex(int(CommPorts.indexOf(s.modemPort)));
    BaudComboBox->setCurrentIndex(int(BaudRates.indexOf(s.modemBaud)));
    ModemInitEdit->setText(s.modemInitStr);
    DialStrEdit->setText(s.modemDialStr);
    RequireAuthenticatorCheck->setChecked(s.requireMessageAuthenticator);
    RequireAuthenticatorNasEdit->setText(s.requireMessageAuthenticatorNas);
}

TAuthSettings TBlockIPForm::collect() const
{
    // Starts from design values, but every field is overwritten below, so no default reaches Save.
    TAuthSettings s;
    s.udpPort = PortEdit->value();
    s.packetLength = LengthEdit->value();
    s.attackCheckTime = MinuteSpin->value();
    s.attackErrorThreshold = ThresholdSpin->value();
    // -1 when no alarm button is checked.
    s.alarmType = AlarmTypeGroup->checkedId();
    s.mailAlertTo = EmailEdit->text();
    s.mailServer = MailServerEdit->text();
    s.mailServerPort = MailServerPortEdit->value();
    s.threads = ThreadEdit->value();
    s.multiSessionDetect = MultiCheck->isChecked();
    s.logErrors = ErrorCheck->isChecked();
    s.logAccepts = AcceptCheck->isChecked();
    s.logRequests = RequestCheck->isChecked();
    s.logChallenge = ChallengeCheck->isChecked();
    s.pagerNumber = PagerNumEdit->text();
    s.pagerServiceNumber = PagerSrvEdit->text();
    // An index below 0 gives an empty string rather than whatever currentText would return.
    s.modemPort = CommPortEdit->currentIndex() < 0 ? QString() : CommPortEdit->currentText();
    s.modemBaud = BaudComboBox->currentIndex() < 0 ? QString() : BaudComboBox->currentText();
    s.modemInitStr = ModemInitEdit->text();
    s.modemDialStr = DialStrEdit->text();
    s.requireMessageAuthenticator = RequireAuthenticatorCheck->isChecked();
    s.requireMessageAuthenticatorNas = RequireAuthenticatorNasEdit->text();
    return s;
}

void TBlockIPForm::AddButtonClick()
{
    // Taken as typed, without trimming; IsBlockedEntry alone decides. A duplicate of an entry
    // already listed is added again.
    const QString text = IPAddEdit->text();
    // Anything the service cannot match would block nothing.
    if (!TAuthSettings::IsBlockedEntry(text)) {
        Dialogs::instance().messageBox(this,
                                       QStringLiteral("\"%1\" is not an IP address (10.0.0.1), a subnet (10.0.0.0/24) "
                                                      "or the start of an address (10.0.0.*).")
                                           .arg(text),
                                       QStringLiteral("Blocked IP"), Dialogs::Error, Dialogs::OkOnly);
        return;
    }
    // Changes only the window's list; the file is rewritten when Save runs.
    ListBox1->addItem(text);
}

void TBlockIPForm::DeleteButtonClick()
{
    const int row = ListBox1->currentRow();
    // takeItem gives the item back to the caller, so it is deleted here. A row that is current but
    // not selected is kept.
    if (row >= 0 && ListBox1->currentItem()->isSelected()) delete ListBox1->takeItem(row);
}

void TBlockIPForm::AlarmTypeGroupClick()
{
    // 0 System Beep disables the notice tabs; 1 Pager hides SMTP and brings Pager forward; 2 Email
    // hides Pager and brings SMTP forward; 3 All shows both with SMTP in front. -1 disables them
    // and leaves both visible.
    const int selection = AlarmTypeGroup->checkedId();
    // Looked up by widget, because setTabVisible hides a tab without removing it, so these indexes
    // stay valid.
    const int smtp = NoticePageControl->indexOf(SmtpPage);
    const int pager = NoticePageControl->indexOf(PagerPage);
    NoticePageControl->setEnabled(selection >= 1);
    NoticePageControl->setTabVisible(pager, selection != 2);
    NoticePageControl->setTabVisible(smtp, selection != 1);
    if (selection == 1) NoticePageControl->setCurrentIndex(pager);
    if (selection == 2 || selection == 3) NoticePageControl->setCurrentIndex(smtp);
}

bool TBlockIPForm::Save()
{
    // After access was denied at load, nothing is written and Save reports false.
    if (!m_saveAllowed) return false;
    const TAuthSettings s = collect();
    const QStringList nas = s.requireMessageAuthenticatorNas.split(QRegularExpression(QStringLiteral("[\\s,;]+")),
                                                                   Qt::SkipEmptyParts);
    for (const QString& a : nas) {
        if (!TAuthSettings::IsIPv4Address(a)) {
            // Brings the Security tab forward so the user sees the rejected field. Nothing has
            // been written yet.
            PageControl1->setCurrentIndex(SecurityPage);
            Dialogs::instance().messageBox(this, QStringLiteral("\"%1\" is not a NAS address (for example 10.0.0.1).").arg(a),
                                           QStringLiteral("Security"), Dialogs::Error, Dialogs::OkOnly);
            return false;
        }
    }
    bool saved = false;
    // saved becomes true only after s.Save returns. An exception from either write therefore
    // leaves Save returning false, and OK keeps the window open.
    TWaitCommand::run(this, [&] {
        TNewReg reg(ConfigFamily::AuthService);
        QString error;
        const QStringList lines = [this] {
            QStringList l;
            for (int i = 0; i < ListBox1->count(); ++i) l << ListBox1->item(i)->text();
            return l;
        }();
        // A list that cannot be written keeps the registry as it was.
        if (!TAuthSettings::SaveBlocked(TAuthSettings::BlockedFilePath(reg), lines, &error))
            throw std::runtime_error(error.toStdString());
        // The registry is written only after the blocked file succeeded. If this write throws, the
        // new blocked file is already on disk.
        s.Save(reg);
        saved = true;
        // A null string leaves the label as it is; any other string replaces its text.
        const QString state = m_service.RestartIfRunning();
        if (!state.isNull()) StatusLabel->setText(state);
    });
    return saved;
}

void TBlockIPForm::OKButtonClick()
{
    // When saving is not allowed, OK only closes, as its tooltip says. Otherwise the window closes
    // only when Save returns true, so a rejected NAS address or a failed write keeps it open.
    if (!m_saveAllowed || Save()) accept();
}

// Start and Stop share TServiceButtons::Run, which gets the label to update and the
// TSettingsService member to call on m_service.
void TBlockIPForm::StartSrvButtonClick() { TServiceButtons::Run(this, StatusLabel, m_service, &TSettingsService::Start); }
void TBlockIPForm::StopSrvButtonClick() { TServiceButtons::Run(this, StatusLabel, m_service, &TSettingsService::Stop); }
void TBlockIPForm::StartSrvDebugButtonClick() { TServiceButtons::StartDebug(this, StatusLabel, m_service); }

void TBlockIPForm::AutoStartCheckClick()
{
    // Returns while loading, and when the service could not be opened, so no start-type change is
    // sent without a manager.
    if (Loading || !m_service.Manager()) return;
    const bool automatic = AutoStartCheck->isChecked();
    // The label shows whatever text SetAutoStart returns.
    TWaitCommand::run(this, [&] { StatusLabel->setText(m_service.SetAutoStart(automatic)); });
}

void TBlockIPForm::AccessButtonClick()
{
    TServiceManager* m = m_service.Manager();
    if (!m) return;
    const QString user = UserEdit->text(), domain = DomainEdit->text();
    // 0 Allow, 1 Deny, 2 Revoke. Allow and Deny both call GrantAccess with ServiceAllAccess, and
    // the last argument is true only for Allow. GrantAccess takes the domain before the user;
    // RevokeAccess takes the user first.
    const int permission = PermissionsGroup->checkedId();
    TWaitCommand::run(this, [&] {
        if (permission == 2) m->RevokeAccess(user, domain);
        else m->GrantAccess(domain, user, ServiceAllAccess, permission == 0);
    });
}

void TBlockIPForm::MailStatusChange(int status)
{
    // Adds the same leading space that the panel's other texts carry.
    MailStatusPanel->setText(QLatin1Char(' ') + TSMTP::StatusText(status));
}

void TBlockIPForm::TestMailButtonClick()
{
    // The send keeps the event loop running, so a second click could otherwise start a send inside
    // the first.
    if (m_sending) return;
    m_sending = true;
    // The send keeps the event loop running: nothing else may start meanwhile.
    for (QWidget* w : {static_cast<QWidget*>(TestMailButton), static_cast<QWidget*>(OKButton),
                       static_cast<QWidget*>(BitBtn1)})
        w->setEnabled(false);
    {
        // The hourglass lasts only for this block, which ends before the buttons come back or the
        // window closes.
        WaitCursor hourglass;
        TSMTP& mail = *m_mail;
        // m_mail lives as long as the window, so every field is set again on each test.
        mail.SetCharSet(TSMTP::csUSASCII);
        mail.Body = QStringList{QStringLiteral("Test Message, should see this in the body of the message."),
                                QString(), QString(), QStringLiteral("--"),
                                QStringLiteral("RADIUS Server Administrator, Alarm Test"),
                                QStringLiteral("Quillmarsh RADIUS Server"),
                                EmailEdit->text()};
        // The typed address is sender and recipient, and it is also the last line of the body.
        mail.From = mail.Recipient = EmailEdit->text();
        mail.Server = MailServerEdit->text();
        mail.DefaultPort = quint16(MailServerPortEdit->value());
        mail.TimeOut = MailTimeOutSeconds;
        mail.Subject = QStringLiteral("ALERT, RADIUS SERVER DOWN!");
        // Reset before sending so the panel shows only this attempt's status.
        MailStatusPanel->setText(QStringLiteral(" Test Status"));
        try {
            mail.SendMail();
        } catch (const std::exception& e) {
            const QString message = QString::fromStdString(e.what());
            MailStatusPanel->setText(QLatin1Char(' ') + message);
            // If the user closed the window during the send, the error goes only to the panel and
            // no box is shown.
            if (!m_closeAfterSend)
                Dialogs::instance().messageBox(this, QStringLiteral("Error Sending Message: ") + message,
                                               QStringLiteral("Email Error"), Dialogs::Error, Dialogs::OkOnly);
        }
    }
    m_sending = false;
    // done was called during the send: it only recorded the result and cancelled the mail. Calling
    // it again now, with m_sending false, saves the position and closes.
    if (m_closeAfterSend) {
        done(m_closeResult);
        return;
    }
    TestMailButton->setEnabled(true);
    OKButton->setEnabled(true);
    // Apply comes back only when saving is allowed, which keeps the access-denied state that
    // FormCreate set.
    BitBtn1->setEnabled(m_saveAllowed);
}

void TBlockIPForm::TestPagerButtonClick()
{
    TPagingLibrary::Result result;
    {
        WaitCursor hourglass;
        TPagingLibrary::Page page;
        // The page uses the widgets as they stand, not the saved settings. A box with nothing
        // selected gives an empty text.
        page.commPort = CommPortEdit->currentText();
        page.baudRate = BaudComboBox->currentText();
        page.initString = ModemInitEdit->text();
        page.dialString = DialStrEdit->text();
        page.serviceNumber = PagerSrvEdit->text();
        page.pagerNumber = PagerNumEdit->text();
        // Send runs under the hourglass; the result box appears after the cursor is restored.
        result = TPagingLibrary::Send(PagingLibraryPath, page);
    }
    // Information for a Sent outcome, Error for any other.
    Dialogs::instance().messageBox(this, TPagingLibrary::MessageText(result), TPagingLibrary::MessageCaption(result),
                                   result.outcome == TPagingLibrary::Outcome::Sent ? Dialogs::Information : Dialogs::Error,
                                   Dialogs::OkOnly);
}

void TBlockIPForm::done(int result)
{
    // Closing during the test mail cancels it; the window closes afterwards.
    if (m_sending) {
        // OK, Cancel, Escape and the title bar all reach done through accept or reject. During a
        // send, every one of them is held here until the send ends.
        m_closeAfterSend = true;
        m_closeResult = result;
        m_mail->Cancel();
        return;
    }
    // The position is saved only when the window really closes.
    FormPosition1->SavePosition();
    QDialog::done(result);
}

void ShowAuthSettingsWindow(QWidget* owner, TBlockIPForm::Page page)
{
    std::unique_ptr<TBlockIPForm> form;
    {
        WaitCursor hourglass;
        // The hourglass covers construction, which opens the service and reads the settings and
        // the blocked file, but not the modal run.
        form = std::make_unique<TBlockIPForm>(owner, page);
    }
    // exec blocks until done closes the window; the unique_ptr then deletes it.
    form->exec();
}
