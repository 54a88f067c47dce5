// Program entry of the console: application, data module, main window, then
// the message loop until the main window closes.
#include "ConsoleArtwork.h"
#include "ConsolePlatform.h"
#include "ConsoleWindows.h"
#include "InstallWindows.h"
#include "InstanceDir.h"
#include "TDataSourceDatabase.h"
#include "TConsoleApplication.h"
#include "THelpViewer.h"
#include "TMainFrom.h"
#include "TRadOEDM.h"

int main(int argc, char** argv)
{
    TConsoleApplication app(argc, argv);

    installConsoleWindows(ConsoleWindows::instance());
    TConsoleHelp help(QStringLiteral(":/help"));
    Help::setInstance(&help);

    ConsolePlatform platform;
    InstanceDir::ensure();
    ConsoleArtwork::install(platform.dataDir());

    int rc = 1;
    {
        // Creating the data module loads the ODBC settings; a failure there is
        // shown by the module and start-up goes on with what it has.
        TRadOEDM RadOEDM;
        const DataSourceNames dataSources{RadOEDM.NameDS,
                                          RadOEDM.NameTable,
                                          RadOEDM.NameCol,
                                          RadOEDM.RADIUSDS,
                                          TDataSourceDatabase::Describe(RadOEDM.NameDS),
                                          TDataSourceDatabase::Describe(RadOEDM.RADIUSDS)};
        TMainFrom MainFrom(platform, dataSources);
        if (MainFrom.FormCreate()) {
            MainFrom.show();
            rc = app.exec();
        }
    }
    Help::setInstance(nullptr);
    return rc;
}
