#pragma once
// NAS clients on the RADIUS connection: the address check and the insert of a
// new NAS with the starting secret of the console's settings.
#include "ConfigValues.h"

#include <QString>

class THdbc;

class TNasClients {
public:
    // In the console key, so each administrator's console can choose its own.
    static constexpr ConfigValue NewNasSecret{ConfigFamily::Console, "NAS", "New NAS Secret", ConfigKind::String,
                                              "ReplaceNow"};

    explicit TNasClients(THdbc* hdbc) : m_hdbc(hdbc) {}

    // A dotted IPv4 address as the platform's parser reads it.
    static bool ValidAddress(const QString& text);
    // The secret a new NAS starts with ("New NAS Secret", default "ReplaceNow").
    static QString DefaultSecret();
    // Inserts the NAS with vendor 0 and the default secret; failures raise ERadiusError.
    void Add(const QString& address, const QString& name);

private:
    THdbc* m_hdbc;
};
