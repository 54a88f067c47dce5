/*
 * Ties the settings-service behaviour to the accounting service's name, and reads and writes its
 * UDP port and thread count in the accounting family of TNewReg.
 */
#include "TAcctServiceControl.h"

#include "ConfigValues.h"
#include "ServiceContract.h"
#include "TNewReg.h"

TAcctServiceControl::TAcctServiceControl()
    : TSettingsService(QString::fromLatin1(ServiceContract::Accounting.serviceName))
{
}

TAcctServiceControl::Settings TAcctServiceControl::ReadSettings()
{
    const TNewReg reg(ConfigFamily::AcctService);
    // The brace order follows Settings: port first, then threads.
    return {reg.ReadInteger(ConfigValues::AcctUDPPort), reg.ReadInteger(ConfigValues::AcctThreads)};
}

void TAcctServiceControl::WriteSettings(const Settings& s)
{
    TNewReg reg(ConfigFamily::AcctService);
    reg.WriteInteger(ConfigValues::AcctUDPPort.sectionName(), ConfigValues::AcctUDPPort.identName(), s.port);
    reg.WriteInteger(ConfigValues::AcctThreads.sectionName(), ConfigValues::AcctThreads.identName(), s.threads);
}
