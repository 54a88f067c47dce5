/*
 * Lays out the token initializer's window, keeps its settings in the registry and drives one
 * initialization per click. The port is opened at 2400 baud when the window is created; if that
 * fails, Initialize stays disabled until a port chosen through Setup opens. A click copies the
 * controls into a TTokenRunSettings, has TTokenDialogue check and run it, and shows what it throws
 * in a box; the dialogue reports back through callbacks that fill the status bar and key fields
 * and forward the finished key to StoreTokenKey. The port and use-defaults flag are saved on
 * close, other settings only through Save As Default.
 */
#include "TForm1.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "EConvertError.h"
#include "TDescrypt.h"
#include "TFormPosition.h"
#include "TOEComboBox.h"
#include "TOEHexEdit.h"
#include "TOERadioGroup.h"
#include "TRegIniFile.h"
#include "TTokenDialogue.h"
#include "T_QCCom32.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kTokenBaud = 2400;
constexpr int kInitialResponseMs = 1000;

// Each pair is the text shown and the value the control reports, so the run reads values such as
// "0" for hexadecimal, not captions.
TComboValues pairs(std::initializer_list<std::pair<const char*, const char*>> items)
{
    TComboValues v;
    for (const auto& [display, value] : items) v.Items.append({QString::fromLatin1(display), QString::fromLatin1(value)});
    return v;
}

QCheckBox* checkBox(const char* caption, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

TOEComboBox* list(const char* name, const TComboValues& values, QWidget* parent)
{
    auto* combo = new TOEComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setValues(values);
    return combo;
}

QString sectionOf(const ConfigValue& v) { return v.sectionName(); }

void writeValue(TRegIniFile& reg, const ConfigValue& v, const QString& text) { reg.WriteString(sectionOf(v), v.identName(), text); }
void writeBool(TRegIniFile& reg, const ConfigValue& v, bool on) { reg.WriteBool(sectionOf(v), v.identName(), on); }
}  // namespace

TForm1::TForm1(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Token Initializer "));
    QCCom = new T_QCCom32(this);
    QCCom->setResponseTime(kInitialResponseMs);
    QCCom->setBaud(kTokenBaud);
    // Port 2 is only a starting number; FormCreate replaces it with the saved one before opening.
    QCCom->setPort(2);
    // Without error boxes a failed open comes back as false and a timed-out read as ECommError,
    // which InitButtonClick shows.
    QCCom->ShowErrors = false;
    QCCom->OnTimeout = [this](T_QCCom32*) { QCComTimeout(); };
    Descrypt1 = new TDescrypt(this);
    Descrypt1->ResultType = TResultType::FullHex;
    // The dialogue is not a QObject child, so the destructor deletes it itself.
    m_dialogue = new TTokenDialogue(*QCCom, *Descrypt1);
    m_dialogue->Status = [this](const QString& text) { status(text); };
    // The dialogue numbers keys from 1, the edits from 0.
    m_dialogue->KeyGenerated = [this](int n, const QString& key) { KeyEdit[n - 1]->setText(key); };
    m_dialogue->Store = [this](const QString& key, int code) {
        // Without a store callback the finished key goes nowhere.
        if (StoreTokenKey) StoreTokenKey(key, code);
    };
    buildControls();
    FormPosition1 = new TFormPosition(this, QStringLiteral("Form1"));
    FormPosition1->RestorePosition();
    // FormCreate runs last, once every control it fills exists.
    FormCreate();
}

TForm1::~TForm1()
{
    // FormDestroy saves and closes the port; the port object itself goes with the window's
    // children afterwards.
    FormDestroy();
    delete m_dialogue;
}

void TForm1::buildControls()
{
    auto* pinGroup = new QGroupBox(QStringLiteral("PIN"), this);
    PINEntryFeedBack = checkBox("PIN Entry FeedBack", "PINEntryFeedBack", pinGroup);
    PINEntryFeedBack->setChecked(true);
    ChangablePIN = checkBox("User Changeble PIN", "ChangablePIN", pinGroup);
    ChangablePIN->setChecked(true);
    PINTriesList = list("PINTriesList",
                        pairs({{"Unlimited", "0"}, {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"},
                               {"Five", "5"}, {"Six", "6"}, {"Seven", "7"}, {"Eight", "8"}}),
                        pinGroup);
    // Eight is sent as "0", which MinimumPinLength reads back as 8.
    PINLengthList = list("PINLengthList",
                         pairs({{"Three", "3"}, {"Four", "4"}, {"Five", "5"}, {"Six", "6"}, {"Seven", "7"}, {"Eight", "0"}}),
                         pinGroup);
    // Decimal digits only, at most 8, the longest PIN the length list allows.
    iPINEdit = new TOEHexEdit(pinGroup);
    iPINEdit->setObjectName(QStringLiteral("iPINEdit"));
    iPINEdit->setNumBase(ebDec);
    iPINEdit->setMaxLength(8);
    auto* pinForm = new QFormLayout(pinGroup);
    pinForm->addRow(PINEntryFeedBack);
    pinForm->addRow(ChangablePIN);
    pinForm->addRow(QStringLiteral("Number of PIN Tries"), PINTriesList);
    pinForm->addRow(QStringLiteral("Minimum PIN Length"), PINLengthList);
    pinForm->addRow(QStringLiteral("Initial PIN"), iPINEdit);

    auto* displayGroup = new QGroupBox(QStringLiteral("Display Characteristics"), this);
    DisplayFormat = new TOERadioGroup(displayGroup);
    DisplayFormat->setObjectName(QStringLiteral("DisplayFormat"));
    DisplayFormat->setTitle(QStringLiteral("DisplayFormat"));
    DisplayFormat->setValues(pairs({{"Hexadecimal", "0"}, {"Decimal", "1"}}));
    TelephoneFormat = checkBox("Telephone Format", "TelephoneFormat", displayGroup);
    LanguageList = list("LanguageList",
                        pairs({{"English 1", "0"}, {"English 2", "1"}, {"French", "2"}, {"German", "3"},
                               {"Italian", "4"}, {"Portuguese", "5"}, {"Swedish", "6"}, {"Spanish", "7"}}),
                        displayGroup);
    auto* displayForm = new QFormLayout(displayGroup);
    displayForm->addRow(DisplayFormat);
    displayForm->addRow(TelephoneFormat);
    displayForm->addRow(QStringLiteral("Language"), LanguageList);

    auto* keysGroup = new QGroupBox(QStringLiteral("Keys"), this);
    KeysList = list("KeysList", pairs({{"One Key", "1"}, {"Two Keys", "2"}, {"Three Keys", "3"}}), keysGroup);
    RandomKeys = checkBox("Use Random Keys", "RandomKeys", keysGroup);
    WeakKeys = checkBox("Stop On Weak Keys", "WeakKeys", keysGroup);
    auto* keysForm = new QFormLayout(keysGroup);
    keysForm->addRow(QStringLiteral("Number of Keys"), KeysList);
    keysForm->addRow(RandomKeys);
    keysForm->addRow(WeakKeys);
    const char* keyCaptions[] = {"First Key", "Second Key", "Third Key"};
    for (int i = 0; i < 3; ++i) {
        KeyEdit[i] = new TOEHexEdit(keysGroup);
        KeyEdit[i]->setObjectName(QStringLiteral("KeyEdit%1").arg(i + 1));
        KeyEdit[i]->setNumBase(ebHex);
        // 16 hexadecimal characters make one 8-byte DES key.
        KeyEdit[i]->setMaxLength(16);
        KeyLabel[i] = new QLabel(QString::fromLatin1(keyCaptions[i]), keysGroup);
        keysForm->addRow(KeyLabel[i], KeyEdit[i]);
    }

    auto* miscGroup = new QGroupBox(QStringLiteral("Miscellaneous"), this);
    FullChallenge = checkBox("Full Challenge", "FullChallenge", miscGroup);
    PowerPeriod = new TOERadioGroup(miscGroup);
    PowerPeriod->setObjectName(QStringLiteral("PowerPeriod"));
    PowerPeriod->setTitle(QStringLiteral("Power Off Period"));
    PowerPeriod->setValues(pairs({{"30 Seconds", "0"}, {"60 Seconds", "1"}}));
    IDRequired = checkBox("User ID Required", "IDRequired", miscGroup);
    UserIDEdit = new QLineEdit(miscGroup);
    UserIDEdit->setObjectName(QStringLiteral("UserIDEdit"));
    // Shown only while User ID Required is checked; see IDRequiredClick.
    UserIDEdit->hide();
    auto* miscForm = new QFormLayout(miscGroup);
    miscForm->addRow(FullChallenge);
    miscForm->addRow(PowerPeriod);
    miscForm->addRow(IDRequired);
    miscForm->addRow(UserIDEdit);

    InitButton = new QPushButton(QStringLiteral("Initialize Token"), this);
    InitButton->setObjectName(QStringLiteral("InitButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Neither button is a default button, so Enter in a field does not press either of them.
    InitButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    auto* menuBar = new QMenuBar(this);
    QMenu* setup = menuBar->addMenu(QStringLiteral("&Setup"));
    mnuCommPort = setup->addAction(QStringLiteral("&Comm Port"));
    setup->addSeparator();
    mnuSaveDefault = setup->addAction(QStringLiteral("Save &As Default"));
    mnuUseDefault = setup->addAction(QStringLiteral("Use &Default Settings"));
    mnuUseDefault->setCheckable(true);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Contents"))->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(QStringLiteral("Obtaining Technical Support"));
    help->addSeparator();
    help->addAction(QStringLiteral("&About"));

    auto* grid = new QGridLayout;
    grid->addWidget(pinGroup, 0, 0);
    grid->addWidget(displayGroup, 0, 1);
    grid->addWidget(keysGroup, 1, 0);
    grid->addWidget(miscGroup, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(InitButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(InitButton, &QPushButton::clicked, this, [this] { InitButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(IDRequired, &QCheckBox::clicked, this, [this] { IDRequiredClick(); });
    connect(ChangablePIN, &QCheckBox::clicked, this, [this] { ChangablePINClick(); });
    connect(KeysList, &QComboBox::currentIndexChanged, this, [this] { KeysListChange(); });
    connect(mnuCommPort, &QAction::triggered, this, [this] { mnuCommPortClick(); });
    connect(mnuSaveDefault, &QAction::triggered, this, [this] { mnuSaveDefaultClick(); });
    // Passing no sender tells mnuUseDefaultClick that QAction has already toggled the check.
    connect(mnuUseDefault, &QAction::triggered, this, [this] { mnuUseDefaultClick(nullptr); });
}

void TForm1::FormCreate()
{
    {
        TRegIniFile reg(QString::fromLatin1(ConfigValues::kTokenInitializerKey));
        // Before the port is open, setPort only records the number; the open below uses it.
        QCCom->setPort(reg.ReadInteger(ConfigValues::TokenPort));
        mnuUseDefault->setChecked(reg.ReadBool(ConfigValues::TokenUseDefaults));
        // The initial PIN is restored whether or not defaults are in use; the other settings only
        // when they are.
        iPINEdit->setText(reg.ReadString(ConfigValues::TokenInitialPin));
    }
    // The window is not the menu item, so this call loads defaults without toggling the check.
    mnuUseDefaultClick(this);
    QCCom->setBaud(kTokenBaud);
    // A port that will not open leaves Initialize disabled; Setup, Comm Port can enable it later.
    if (!openPort()) InitButton->setEnabled(false);
}

bool TForm1::openPort()
{
    if (QCCom->Open()) {
        // Drops bytes left over from before, then raises RTS toward the reader.
        QCCom->Purge();
        QCCom->SetRTS(true);
        return true;
    }
    Dialogs::instance().messageBox(this, QStringLiteral("Unable to Open Specified Port, Change Port From Setup"),
                                   QStringLiteral("Initializer Error"), Dialogs::Error, Dialogs::OkOnly);
    return false;
}

void TForm1::FormDestroy()
{
    // A registry failure is only logged, so the port below is still closed.
    try {
        TRegIniFile reg(QString::fromLatin1(ConfigValues::kTokenInitializerKey));
        reg.WriteInteger(sectionOf(ConfigValues::TokenPort), ConfigValues::TokenPort.identName(), QCCom->Port());
        writeBool(reg, ConfigValues::TokenUseDefaults, mnuUseDefault->isChecked());
    } catch (const std::exception& e) {
        qWarning("Token initializer settings not kept: %s", e.what());
    }
    QCCom->Close();
}

void TForm1::done(int result)
{
    // Every way of closing through done, accept and reject included, saves the window position.
    FormPosition1->SavePosition();
    QDialog::done(result);
}

// Runs when a read gives up waiting, before that read throws or returns.
void TForm1::QCComTimeout() { unsetCursor(); }

void TForm1::status(const QString& text) { StatusBar1->showMessage(text); }

// A copy taken once per run, so controls changed while the run waits on the reader do not affect
// it.
TTokenRunSettings TForm1::Settings() const
{
    TTokenRunSettings s;
    s.PinFeedback = PINEntryFeedBack->isChecked();
    s.ChangeablePin = ChangablePIN->isChecked();
    s.PinTries = PINTriesList->Value();
    s.PinLength = PINLengthList->Value();
    s.InitialPin = iPINEdit->text();
    s.DisplayFormat = DisplayFormat->Value();
    s.Telephone = TelephoneFormat->isChecked();
    s.Language = LanguageList->Value();
    s.NumberOfKeys = KeysList->Value();
    s.RandomKeys = RandomKeys->isChecked();
    s.WeakKeys = WeakKeys->isChecked();
    for (int i = 0; i < 3; ++i) s.Keys[i] = KeyEdit[i]->text();
    s.FullChallenge = FullChallenge->isChecked();
    s.PowerPeriod = PowerPeriod->Value();
    s.IdRequired = IDRequired->isChecked();
    s.UserId = UserIDEdit->text();
    return s;
}

void TForm1::InitButtonClick()
{
    // The run waits with events flowing, so a second click could arrive before it ends; this flag
    // turns it away.
    if (m_running) return;
    m_running = true;
    WaitCursor wait;
    InitButton->setEnabled(false);
    status(QStringLiteral(" Verifying Parameters..."));
    try {
        TTokenRunSettings s = Settings();
        const auto problem = TTokenDialogue::CheckParameters(s);
        if (problem) {
            Dialogs::instance().messageBox(this, problem->text, QStringLiteral("Initialization Error"), Dialogs::Error,
                                           Dialogs::OkOnly);
            // keyField 0 points at the initial PIN, 1 to 3 at the key edits.
            if (problem->keyField == 0) iPINEdit->setFocus();
            else KeyEdit[problem->keyField - 1]->setFocus();
        } else {
            // Its result is dropped; only the conversions matter, and they throw EConvertError
            // before Run starts.
            s.OptionBlock();  // a list without a selection stops the run here
            m_dialogue->Run(s);
        }
    } catch (const std::exception& e) {
        // Any std::exception from checking or the run ends up in one box; the button is re-enabled
        // below either way.
        Dialogs::error(QString::fromStdString(e.what()), this);
    }
    // m_running is cleared last, so a Comm Port change during the run leaves re-enabling the
    // button to this line.
    InitButton->setEnabled(true);
    m_running = false;
}

// Reachable during a run because the reader waits keep events flowing; the dialogue then abandons
// the current step.
void TForm1::CancelButtonClick() { m_dialogue->Cancel(); }

void TForm1::mnuCommPortClick()
{
    QCCom->PickPort();
    // An open port means PickPort either kept or reopened one; nothing more to do.
    if (QCCom->Opened()) return;
    // A port that opens now makes the window usable again.
    if (openPort()) InitButton->setEnabled(!m_running);
}

void TForm1::mnuSaveDefaultClick()
{
    namespace C = ConfigValues;
    // Keys, the user ID and the port are not written here; the port and the use-defaults flag are
    // kept by FormDestroy.
    try {
        TRegIniFile reg(QString::fromLatin1(C::kTokenInitializerKey));
        writeBool(reg, C::TokenPinFeedback, PINEntryFeedBack->isChecked());
        writeBool(reg, C::TokenUserChangePin, ChangablePIN->isChecked());
        writeValue(reg, C::TokenPinTries, PINTriesList->Value());
        writeValue(reg, C::TokenPinLength, PINLengthList->Value());
        writeValue(reg, C::TokenDisplayFormat, DisplayFormat->Value());
        writeBool(reg, C::TokenTelephoneFormat, TelephoneFormat->isChecked());
        writeValue(reg, C::TokenLanguage, LanguageList->Value());
        writeValue(reg, C::TokenNumberOfKeys, KeysList->Value());
        writeBool(reg, C::TokenRandomKeys, RandomKeys->isChecked());
        writeBool(reg, C::TokenWeakKeys, WeakKeys->isChecked());
        writeBool(reg, C::TokenFullChallenge, FullChallenge->isChecked());
        writeBool(reg, C::TokenDisplayId, IDRequired->isChecked());
        writeValue(reg, C::TokenPowerOffPeriod, PowerPeriod->Value());
        writeValue(reg, C::TokenInitialPin, iPINEdit->text());
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromStdString(e.what()), this);
    }
}

void TForm1::mnuUseDefaultClick(QObject* sender)
{
    // A click on the item has toggled the check already (QAction does);
    // a call that names the item does it here.
    if (sender == mnuUseDefault) mnuUseDefault->setChecked(!mnuUseDefault->isChecked());
    // Unchecked leaves the controls as they are.
    if (!mnuUseDefault->isChecked()) return;
    namespace C = ConfigValues;
    TRegIniFile reg(QString::fromLatin1(C::kTokenInitializerKey));
    PINEntryFeedBack->setChecked(reg.ReadBool(C::TokenPinFeedback));
    ChangablePIN->setChecked(reg.ReadBool(C::TokenUserChangePin));
    PINTriesList->setValue(reg.ReadString(C::TokenPinTries));
    PINLengthList->setValue(reg.ReadString(C::TokenPinLength));
    DisplayFormat->setValue(reg.ReadString(C::TokenDisplayFormat));
    TelephoneFormat->setChecked(reg.ReadBool(C::TokenTelephoneFormat));
    LanguageList->setValue(reg.ReadString(C::TokenLanguage));
    KeysList->setValue(reg.ReadString(C::TokenNumberOfKeys));
    // Called directly so the key fields match the loaded count whether or not setValue signalled a
    // change.
    KeysListChange();
    RandomKeys->setChecked(reg.ReadBool(C::TokenRandomKeys));
    WeakKeys->setChecked(reg.ReadBool(C::TokenWeakKeys));
    FullChallenge->setChecked(reg.ReadBool(C::TokenFullChallenge));
    IDRequired->setChecked(reg.ReadBool(C::TokenDisplayId));
    // setChecked does not emit clicked, so the user ID field's visibility is updated by hand.
    IDRequiredClick();
    PowerPeriod->setValue(reg.ReadString(C::TokenPowerOffPeriod));
    iPINEdit->setText(reg.ReadString(C::TokenInitialPin));
}

void TForm1::IDRequiredClick() { UserIDEdit->setVisible(IDRequired->isChecked()); }

void TForm1::ChangablePINClick()
{
    // A changeable PIN needs entry feedback; unchecking it leaves feedback as it was.
    if (ChangablePIN->isChecked()) PINEntryFeedBack->setChecked(true);
}

void TForm1::KeysListChange()
{
    const QString keys = KeysList->Value();
    // The first key is always shown; "2" adds the second, "3" the second and third, and an empty
    // value hides both.
    const bool two = keys == QLatin1String("2") || keys == QLatin1String("3");
    KeyLabel[1]->setVisible(two);
    KeyEdit[1]->setVisible(two);
    KeyLabel[2]->setVisible(keys == QLatin1String("3"));
    KeyEdit[2]->setVisible(keys == QLatin1String("3"));
}

void TForm1::LoadTokenSettings(const QString& key, int optionsCode, int)
{
    // Loads a single key into the first field, showing only that field.
    KeysList->setValue(QStringLiteral("1"));
    KeysListChange();
    KeyEdit[0]->setText(key);
    // An options code outside 0 to 7 keeps the key but leaves the display and challenge settings
    // alone.
    if (optionsCode < 0 || optionsCode > 7) return;
    // Reverses OptionsCode: 7 gives decimal (bit 1), telephone (bit 0) and reduced challenge (bit
    // 2 set).
    DisplayFormat->setValue(QString::number((optionsCode >> 1) & 1));
    FullChallenge->setChecked(!(optionsCode & 4));
    TelephoneFormat->setChecked(optionsCode & 1);
}

void RunTokenInitializer(QWidget* owner, const QString& key, int optionsCode,
                         const std::function<void(const QString&, int)>& store)
{
    // Modal: the window lives on the stack until exec returns, and its destructor saves the port.
    TForm1 form(owner);
    form.StoreTokenKey = store;
    form.show();
    // Loaded after show and before exec, over whatever FormCreate restored from the registry.
    form.LoadTokenSettings(key, optionsCode);
    form.exec();
}
