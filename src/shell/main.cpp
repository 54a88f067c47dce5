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

#include <QByteArray>

#include <cstdio>

namespace {
const char kUsage[] =
    "Usage: qrsconsole [--help]\n"
    "The administration console of the Quillmarsh RADIUS Server. It opens its main\n"
    "window on the RADIUS database the settings name (qrsdb show-database prints it).\n"
    "  QRS_INSTANCE_DIR    instance directory (registry, SQLite database, files);\n"
    "                      default /var/lib/quillmarsh-radius for root, else\n"
    "                      ~/.local/share/quillmarsh-radius\n"
    "  QRS_SVCMGR_SOCKET   socket of the service manager (see qrs-svcmgr --help)\n"
    "Without a display, scripts/console.sh offers the console to a VNC viewer.\n";
}  // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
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
