// Program entry of the console: application, data module, main window, then
// the message loop until the main window closes.
#include "ConfigValues.h"
#include "ConsoleArtwork.h"
#include "ConsolePlatform.h"
#include "ConsoleWindows.h"
#include "InstallWindows.h"
#include "InstanceDir.h"
#include "TConsoleApplication.h"
#include "TErrorDisplay.h"
#include "THelpViewer.h"
#include "TMainFrom.h"
#include "TNewReg.h"

namespace {
// The data sources as the data module loads them.
DataSourceNames loadDataSources()
{
    DataSourceNames names;
    TNewReg reg(ConfigFamily::AuthService);
    names.NameDS = reg.ReadString(ConfigValues::NameDS);
    names.NameTable = reg.ReadString(ConfigValues::NameTable);
    names.NameCol = reg.ReadString(ConfigValues::NameCol);
    names.RADIUSDS = reg.ReadString(ConfigValues::RADIUSDS);
    return names;
}
}  // namespace

int main(int argc, char** argv)
{
    TConsoleApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh RADIUS Server"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmarsh RADIUS Server"));

    installConsoleWindows(ConsoleWindows::instance());
    TConsoleHelp help(QStringLiteral(":/help"));
    Help::setInstance(&help);

    ConsolePlatform platform;
    InstanceDir::ensure();
    ConsoleArtwork::install(platform.dataDir());

    DataSourceNames dataSources;
    try {
        dataSources = loadDataSources();
    } catch (...) {
        TErrorDisplay::showCurrent();
    }

    int rc = 1;
    {
        TMainFrom MainFrom(platform, dataSources);
        if (MainFrom.FormCreate()) {
            MainFrom.show();
            rc = app.exec();
        }
    }
    Help::setInstance(nullptr);
    return rc;
}
