// The console's other windows, plugged into the main window's commands.
// Each window module installs its hook here, e.g.
//
//   ConsoleWindows::instance().logs = [](QWidget* owner) { ... show the log viewer modally ... };
//
// and adds its library to qrsconsole in CMakeLists.txt. A command whose hook
// is missing does nothing.
#include "InstallWindows.h"

#include "ConsoleWindows.h"
#include "TBlockIPForm.h"
#include "TConvertFrm.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TLogForm.h"
#include "TNewAttFrm.h"
#include "TNewPassFrm.h"
#include "TPendingPasswordSettler.h"
#include "TRadOEDM.h"
#include "T_QCCom32.h"
#include "TformPickCom.h"
#include "Tsessionfrm.h"

#include <QApplication>

void installConsoleWindows(ConsoleWindows& windows)
{
    windows.password = [](QWidget* owner, const QString& title) {
        TRadOEDM* dm = TRadOEDM::instance();
        return ChangeServerPassword(owner, title, dm ? dm->Hdbc1 : nullptr);
    };
    windows.settlePendingPassword = [](const std::function<void(const QString&)>& addDebugLine) {
        if (TRadOEDM* dm = TRadOEDM::instance()) TPendingPasswordSettler(dm->Hdbc1).Run(addDebugLine);
    };
    windows.users = RunUserAndNasWindow;
    TForm6::TokenInitializer = [](TForm6& form, const QString& key, int options) {
        RunTokenInitializer(&form, key, options, [&form](const QString& k, int o) { form.StoreTokenKey(k, o); });
    };
    T_QCCom32::PortChooser = [](int port) { return TformPickCom::Choose(port, QApplication::activeWindow()); };
    windows.import = RunImportWindow;
    windows.logs = [](QWidget* owner) {
        if (TRadOEDM* dm = TRadOEDM::instance()) ShowLogViewer(owner, dm->Hdbc1);
    };
    windows.attributes = [](QWidget* owner) {
        if (TRadOEDM* dm = TRadOEDM::instance()) RunAttributesWindow(owner, dm->Hdbc1);
    };
    windows.authSettings = [](QWidget* owner, ConsoleWindows::AuthSettingsPage page) {
        using P = ConsoleWindows::AuthSettingsPage;
        ShowAuthSettingsWindow(owner, page == P::BlockedIP              ? TBlockIPForm::BlockedIPPage
                                      : page == P::AttackCheckFrequency ? TBlockIPForm::AttackCheckPage
                                                                        : TBlockIPForm::ServicePage);
    };
    windows.accounting = [](QWidget* owner, ConsoleWindows::AccountingPage page) {
        if (TRadOEDM* dm = TRadOEDM::instance())
            ShowAccountingWindow(owner, *dm,
                                 page == ConsoleWindows::AccountingPage::Service ? Tsessionfrm::ServicePage
                                                                                 : Tsessionfrm::SessionSummaryPage);
    };
}
