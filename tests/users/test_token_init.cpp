// Init Token from the users window: the initializer window opens for the user
// being edited with the stored key and options code, runs against the token
// simulator on the port the registry maps, and the new key and code come back
// as that user's rows 76 (encrypted) and 49.
#include "UsersFixture.h"

#include "ComPortMap.h"
#include "Registry.h"
#include "StoredForm.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TLogonTab.h"
#include "TOEHexEdit.h"
#include "TOERadioGroup.h"
#include "TRadOEDM.h"
#include "PauseSkippingClock.h"
#include "TokenSim.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

class TokenInit : public UsersFixture {};

TEST_P(TokenInit, NewKeyAndOptionsAreStoredForTheUserBeingEdited)
{
    PauseSkippingClock clock;
    TokenSim sim;
    ASSERT_TRUE(sim.started());
    {
        Registry reg;
        ComPortMap::setDevice(reg, 2, sim.device());
    }
    setEncryptionPassword("Secret99");
    addUser("alice");
    addUserRow("alice", 76, EncryptAttributeValue("0011223344556677", "Secret99"));
    addUserRow("alice", 49, "6");
    // As the console installs it.
    TForm6::TokenInitializer = [](TForm6& form, const QString& key, int options) {
        RunTokenInitializer(&form, key, options, [&form](const QString& k, int o) { form.StoreTokenKey(k, o); });
    };
    openForm();
    form->ShowPage(ConsoleWindows::UsersPage::Logon);

    QString preloaded, status, newKey;
    bool decimal = false, full = true;
    QTimer poll;  // until the initializer runs modally
    bool acted = false;
    QTimer::singleShot(30000, [&] {  // a failure, not a hang, when it never shows
        if (auto* init = form->findChild<TForm1*>(); init && !acted) init->reject();
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* init = form->findChild<TForm1*>();
        if (!init || !init->isVisible() || acted) return;
        acted = true;
        preloaded = init->KeyEdit[0]->text();
        decimal = init->DisplayFormat->Value() == QLatin1String("1");
        full = init->FullChallenge->isChecked();
        init->mnuUseDefaultClick(init->mnuUseDefault);  // the lists need a choice
        init->LoadTokenSettings(preloaded, 6);
        init->TelephoneFormat->setChecked(true);        // code 7 from now on
        init->RandomKeys->setChecked(true);
        init->InitButton->click();
        newKey = init->KeyEdit[0]->text();
        status = init->StatusBar1->currentMessage();
        init->reject();
    });
    poll.start(20);
    form->LogonTab->InitTokenButton->click();
    poll.stop();
    TForm6::TokenInitializer = nullptr;

    EXPECT_EQ(preloaded, "0011223344556677");
    EXPECT_TRUE(decimal);
    EXPECT_FALSE(full);
    EXPECT_EQ(status, " Done, Key and Token options stored in Users database");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    ASSERT_EQ(newKey.size(), 16);
    EXPECT_NE(newKey, preloaded);
    ASSERT_TRUE(sim.waitForLine("end"));
    // What the token now holds is what the database holds for alice.
    EXPECT_EQ(sim.transcript().filter("key1 ").value(0).right(16), newKey);
    EXPECT_EQ(userValue("alice", 76), EncryptAttributeValue(newKey, "Secret99"));
    EXPECT_EQ(userValue("alice", 49), "7");
    EXPECT_EQ(count("ATTUSEDB", "LOGONNAME = 'alice'"), "2");
}

QRS_BOTH_DRIVERS(TokenInit);

}  // namespace
