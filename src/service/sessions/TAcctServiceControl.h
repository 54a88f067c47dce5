#pragma once
// What the accounting window does with the "RADIUS Accounting" service and
// its two settings, apart from the window: the service actions of every
// settings window (TSettingsService) and the two registry values.
#include "TSettingsService.h"

class TAcctServiceControl : public TSettingsService {
public:
    TAcctServiceControl();

    TServiceManager* AcctManager() const { return Manager(); }

    struct Settings {
        int port = 1646;
        int threads = 1;
    };
    static Settings ReadSettings();
    static void WriteSettings(const Settings& s);
};
