// The Token Initializer window offscreen: first start, the defaults kept in
// the registry, the option controls, the port dialog, and a run against the
// simulator with the port mapped to it in the registry.
#include "ComPortMap.h"
#include "ConfigValues.h"
#include "PauseSkippingClock.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "TForm1.h"
#include "TOEComboBox.h"
#include "TOEHexEdit.h"
#include "TOERadioGroup.h"
#include "TRegIniFile.h"
#include "T_QCCom32.h"
#include "TformPickCom.h"
#include "TokenSim.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Registry key under the current user where the window keeps its settings; SetUp deletes it so no
// test sees defaults or a port saved by another, and the tests read it back through TRegIniFile.
const QString kKey = QString::fromLatin1(ConfigValues::kTokenInitializerKey);

// Every test starts with no saved settings and with ports 1 to 4 mapped to device paths that do
// not exist, so the window cannot open any port unless the test maps one with mapPort.
class TokenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Registry reg;
        reg.deleteKey(RegRoot::CurrentUser, kKey);
        reg.deleteKey(ComPortMap::kRoot, QString::fromLatin1(ComPortMap::kKey));
        // Port 2, for instance, becomes /nonexistent/ttyQ2; opening it fails, which gives the
        // single error dialog that the first-start test counts.
        for (int port = 1; port <= 4; ++port)
            ComPortMap::setDevice(reg, port, QStringLiteral("/nonexistent/ttyQ%1").arg(port));
    }
    // Replaces one mapping after SetUp; it has to run before the TForm1 is built, because the
    // window tries its port while it is being constructed.
    void mapPort(int port, const QString& device)
    {
        Registry reg;
        ComPortMap::setDevice(reg, port, device);
    }
    // Records the message boxes the window shows, so tests can check texts and captions instead of
    // blocking on them.
    ScriptedDialogs dialogs;
};

// With nothing saved, the window falls back to port 2 at 2400 baud, reports that it cannot open
// the port and disables InitButton; the lists have no selection, so an initialisation fails on an
// empty value.
TEST_F(TokenWindow, FirstStartWithoutSettingsOrPort)
{
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Token Initializer "));
    // Exactly one dialog is shown while the window is constructed: the failure to open port 2.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Unable to Open Specified Port, Change Port From Setup"));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Initializer Error"));
    EXPECT_FALSE(form.InitButton->isEnabled());
    EXPECT_EQ(form.QCCom->Port(), 2);
    EXPECT_EQ(form.QCCom->Baud(), 2400);
    EXPECT_FALSE(form.mnuUseDefault->isChecked());
    for (TOEComboBox* list : {form.PINTriesList, form.PINLengthList, form.LanguageList, form.KeysList})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    EXPECT_EQ(form.DisplayFormat->ItemIndex(), -1);
    // iPINEdit is filled even when the registry holds no settings.
    EXPECT_EQ(form.iPINEdit->text(), QStringLiteral("59160374"));
    EXPECT_TRUE(form.UserIDEdit->isHidden());

    // Cleared so that only what InitButtonClick shows is compared.
    dialogs.clear();
    form.InitButtonClick();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("'' is not a valid integer value")});
    // The status message stays at the verifying step because checking the parameters stopped at
    // the empty list value.
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral(" Verifying Parameters..."));
}

TEST_F(TokenWindow, SavedDefaultsComeBackInAFreshWindow)
{
    {
        TForm1 form;
        form.PINEntryFeedBack->setChecked(false);
        form.ChangablePIN->setChecked(false);
        // The lists are set by item value and shown by item text: PIN tries "5" reads back as
        // "Five", PIN length "0" as "Eight", language "6" as "Swedish".
        form.PINTriesList->setValue(QStringLiteral("5"));
        form.PINLengthList->setValue(QStringLiteral("0"));
        form.DisplayFormat->setValue(QStringLiteral("1"));
        form.TelephoneFormat->setChecked(true);
        form.LanguageList->setValue(QStringLiteral("6"));
        form.KeysList->setValue(QStringLiteral("3"));
        form.RandomKeys->setChecked(true);
        form.WeakKeys->setChecked(false);
        form.FullChallenge->setChecked(false);
        form.IDRequired->setChecked(true);
        form.PowerPeriod->setValue(QStringLiteral("1"));
        form.iPINEdit->setText(QStringLiteral("24681357"));
        // The window is destroyed at the end of this block, so the second window below reads only
        // what was written to the registry.
        form.mnuSaveDefault->trigger();
    }
    TRegIniFile reg(kKey);
    EXPECT_EQ(reg.ReadString(QStringLiteral("DEFAULTS"), QStringLiteral("Language"), QString()), QStringLiteral("6"));
    // Check boxes are stored as "0" or "1" strings, e.g. an unchecked Weak Keys becomes "0".
    EXPECT_EQ(reg.ReadString(QStringLiteral("DEFAULTS"), QStringLiteral("Weak Keys"), QString()), QStringLiteral("0"));

    TForm1 form;
    EXPECT_EQ(form.LanguageList->currentIndex(), -1);  // not before Use Default Settings
    form.mnuUseDefault->trigger();
    EXPECT_TRUE(form.mnuUseDefault->isChecked());
    EXPECT_FALSE(form.PINEntryFeedBack->isChecked());
    EXPECT_FALSE(form.ChangablePIN->isChecked());
    EXPECT_EQ(form.PINTriesList->currentText(), QStringLiteral("Five"));
    EXPECT_EQ(form.PINLengthList->currentText(), QStringLiteral("Eight"));
    EXPECT_EQ(form.DisplayFormat->Value(), QStringLiteral("1"));
    EXPECT_TRUE(form.TelephoneFormat->isChecked());
    EXPECT_EQ(form.LanguageList->currentText(), QStringLiteral("Swedish"));
    EXPECT_EQ(form.KeysList->currentText(), QStringLiteral("Three Keys"));
    // Choosing three keys makes the third key edit, KeyEdit[2], visible.
    EXPECT_FALSE(form.KeyEdit[2]->isHidden());
    EXPECT_TRUE(form.RandomKeys->isChecked());
    EXPECT_FALSE(form.WeakKeys->isChecked());
    EXPECT_FALSE(form.FullChallenge->isChecked());
    EXPECT_TRUE(form.IDRequired->isChecked());
    EXPECT_EQ(form.PowerPeriod->Value(), QStringLiteral("1"));
    EXPECT_EQ(form.iPINEdit->text(), QStringLiteral("24681357"));
}

// The Use Defaults state is written under COMM together with the port, and a later window applies
// the defaults while it is being constructed, without a trigger.
TEST_F(TokenWindow, UseDefaultsIsKeptWithThePortAndAppliedAtCreation)
{
    {
        TForm1 form;
        form.mnuUseDefaultClick(form.mnuUseDefault);  // a call naming the item toggles it
        EXPECT_TRUE(form.mnuUseDefault->isChecked());
        // With no saved DEFAULTS, applying defaults still fills the controls, e.g. "English 1"
        // here and PIN length "Three", "One Key" and Weak Keys checked below.
        EXPECT_EQ(form.LanguageList->currentText(), QStringLiteral("English 1"));
        // PortChooser replaces the port dialog: it receives the current port 2 and returns 3. It
        // is static, so it is reset to nullptr straight after the trigger to keep it out of later
        // tests.
        T_QCCom32::PortChooser = [](int current) { return current == 2 ? 3 : 0; };
        form.mnuCommPort->trigger();
        T_QCCom32::PortChooser = nullptr;
        EXPECT_EQ(form.QCCom->Port(), 3);
    }
    TRegIniFile reg(kKey);
    EXPECT_EQ(reg.ReadString(QStringLiteral("COMM"), QStringLiteral("Port"), QString()), QStringLiteral("3"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("COMM"), QStringLiteral("Use Defaults"), QString()), QStringLiteral("1"));
    TForm1 form;
    EXPECT_EQ(form.QCCom->Port(), 3);
    EXPECT_TRUE(form.mnuUseDefault->isChecked());
    EXPECT_EQ(form.PINLengthList->currentText(), QStringLiteral("Three"));
    EXPECT_EQ(form.KeysList->currentText(), QStringLiteral("One Key"));
    // With one key only the first key edit is visible; KeyEdit[1] is hidden.
    EXPECT_TRUE(form.KeyEdit[1]->isHidden());
    EXPECT_TRUE(form.WeakKeys->isChecked());
}

// The coupling is one way: checking ChangablePIN forces PINEntryFeedBack on, while unchecking
// feedback afterwards leaves ChangablePIN checked.
TEST_F(TokenWindow, OptionControlsFollowEachOther)
{
    TForm1 form;
    form.ChangablePIN->setChecked(false);
    form.PINEntryFeedBack->setChecked(false);
    form.ChangablePIN->click();
    EXPECT_TRUE(form.PINEntryFeedBack->isChecked());
    form.PINEntryFeedBack->click();  // unchecking feedback afterwards
    EXPECT_TRUE(form.ChangablePIN->isChecked());
    for (TOEComboBox* list : {form.PINTriesList, form.PINLengthList, form.LanguageList, form.KeysList})
        list->setCurrentIndex(0);
    form.DisplayFormat->setItemIndex(0);
    form.PowerPeriod->setItemIndex(0);
    // In this state, with every list and radio group at its first item, the first byte of the
    // option block that Settings builds is zero.
    EXPECT_EQ(form.Settings().OptionBlock().at(0), '\0');

    // IDRequired shows UserIDEdit while checked and hides it again when unchecked.
    form.IDRequired->click();
    EXPECT_FALSE(form.UserIDEdit->isHidden());
    form.IDRequired->click();
    EXPECT_TRUE(form.UserIDEdit->isHidden());

    // A key count of "2" shows the first two key edits and hides the third.
    form.KeysList->setValue(QStringLiteral("2"));
    EXPECT_FALSE(form.KeyEdit[1]->isHidden());
    EXPECT_TRUE(form.KeyEdit[2]->isHidden());
    EXPECT_FALSE(form.KeyEdit[0]->isHidden());
}

// The table shows how the options code is split: 2, 3, 6 and 7 give display format "1", codes
// below 4 give a full challenge, and odd codes give telephone format. For example, 5 = 4 + 1 gives
// format "0", no full challenge and telephone on. OptionsCode rebuilds the same number.
TEST_F(TokenWindow, StoredOptionsCodeIsShownBack)
{
    struct Case {
        int code;
        const char* format;
        bool full, telephone;
    };
    const Case cases[] = {{0, "0", true, false}, {1, "0", true, true}, {2, "1", true, false}, {3, "1", true, true},
                          {4, "0", false, false}, {5, "0", false, true}, {6, "1", false, false}, {7, "1", false, true}};
    TForm1 form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        form.LoadTokenSettings(QStringLiteral("0011223344556677"), c.code);
        EXPECT_EQ(form.DisplayFormat->Value(), QString::fromLatin1(c.format));
        EXPECT_EQ(form.FullChallenge->isChecked(), c.full);
        EXPECT_EQ(form.TelephoneFormat->isChecked(), c.telephone);
        EXPECT_EQ(form.Settings().OptionsCode(), c.code);
    }
    // The key list is set to three keys first, so the reset to "One Key" by LoadTokenSettings can
    // be seen.
    form.KeysList->setValue(QStringLiteral("3"));
    form.LoadTokenSettings(QStringLiteral("8899AABBCCDDEEFF"), 9);
    EXPECT_EQ(form.KeysList->currentText(), QStringLiteral("One Key"));
    EXPECT_EQ(form.KeyEdit[0]->text(), QStringLiteral("8899AABBCCDDEEFF"));
    // The "1" kept here is the value left by the last case, code 7.
    EXPECT_EQ(form.DisplayFormat->Value(), QStringLiteral("1"));  // unchanged by code 9
}

// Choose runs the port dialog modally and returns a 1-based port number, or 0 on Cancel. It
// preselects port-1 as the radio index (port 2 gives index 1), and with no button for the port
// nothing is selected.
TEST_F(TokenWindow, PortDialogPreselectsAndReturnsTheChoice)
{
    // The zero-delay timer is queued before Choose because Choose does not return until the dialog
    // closes; the timer fires inside the dialog's modal loop, where the dialog is the active modal
    // widget.
    auto choose = [](int port, const std::function<void(TformPickCom*)>& act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<TformPickCom*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        return TformPickCom::Choose(port);
    };
    EXPECT_EQ(choose(2, [](TformPickCom* d) {
                  EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Serial Port"));
                  EXPECT_EQ(d->radioCom->ItemIndex(), 1);
                  d->radioCom->setItemIndex(3);
                  // Cancel returns 0 even though the selection was moved to index 3 first.
                  d->CancelBtn->click();
              }),
              0);
    EXPECT_EQ(choose(2, [](TformPickCom* d) {
                  // Clicking the third radio button (index 2) makes OK return port 3.
                  d->radioCom->findChildren<QRadioButton*>().at(2)->click();
                  d->OKBtn->click();
              }),
              3);
    // Port 7 has no button, so nothing is preselected and OK with no selection returns 0.
    EXPECT_EQ(choose(7, [](TformPickCom* d) {
                  EXPECT_EQ(d->radioCom->ItemIndex(), -1);
                  d->OKBtn->click();
              }),
              0);
}

TEST_F(TokenWindow, RunThroughThePortMappedToTheSimulator)
{
    PauseSkippingClock clock;
    TokenSim sim;
    ASSERT_TRUE(sim.started());
    // Port 2 is the default port, so mapping it to the simulator's device lets the new window open
    // it without an error and keeps InitButton enabled.
    mapPort(2, sim.device());
    TForm1 form;
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_TRUE(form.InitButton->isEnabled());
    QStringList stored;
    // Catches each key and options code the window would store, as "key code" strings.
    form.StoreTokenKey = [&](const QString& key, int code) { stored << QStringLiteral("%1 %2").arg(key).arg(code); };
    // Defaults are applied so that every list has a value; with empty lists an initialisation
    // fails, as the first test shows.
    form.mnuUseDefaultClick(form.mnuUseDefault);
    form.RandomKeys->setChecked(true);
    form.InitButton->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(form.KeyEdit[0]->text().size(), 16);
    // Exactly one store happens, with the generated 16-character key and options code 0 from the
    // default settings.
    EXPECT_EQ(stored, QStringList{form.KeyEdit[0]->text() + QStringLiteral(" 0")});
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral(" Done, Key and Token options stored in Users database"));
    EXPECT_TRUE(form.InitButton->isEnabled());
    // The simulator's log must reach an "end" line, meaning the exchange over the serial device
    // ran to its close.
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("end")));
}

}  // namespace
