/*
 * Validates NAS addresses and inserts new NAS rows with the console's configured starting secret.
 */
#include "TNasClients.h"

#include "ConfigValues.h"
#include "RadiusSchema.h"
#include "TNewReg.h"
#include "TRadiusCommand.h"
#include "TValueCheck.h"

bool TNasClients::ValidAddress(const QString& text) { return TValueCheck::ParsesAsAddress(text); }

QString TNasClients::DefaultSecret()
{
    try {
        TNewReg reg(ConfigFamily::Console);
        return reg.ReadString(ConfigValues::NewNasSecret);
    } catch (const std::exception&) {
        return ConfigValues::NewNasSecret.defaultString();
    }
}

void TNasClients::Add(const QString& address, const QString& name)
{
    TRadiusCommand(m_hdbc).Exec(RadiusSchema::nasInsert(address, name, DefaultSecret()));
}
