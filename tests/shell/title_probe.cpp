// Shows the main window and a message box on a real X display, the way the
// console sets itself up, and prints the title the X server holds for each
// ("main=..." and "box=..."), read back over a connection of its own.
#include "Clock.h"
#include "ConsoleWindows.h"
#include "Dialogs.h"
#include "ShellFakes.h"
#include "TConsoleApplication.h"
#include "TMainFrom.h"

#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The window's _NET_WM_NAME as the X server has it.
QString serverTitle(QWidget* w)
{
    QGuiApplication::sync();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return QStringLiteral("<no X connection>");
    const xcb_window_t id = xcb_window_t(w->winId());
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 1024), nullptr);
    QString title = QStringLiteral("<no title>");
    if (r) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                                  xcb_get_property_value_length(r));
        free(r);
    }
    xcb_disconnect(c);
    return title;
}

void print(const char* what, const QString& title)
{
    std::printf("%s=%s\n", what, title.toUtf8().constData());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    TConsoleApplication app(argc, argv);
    ManualClock clock;
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    FakeServiceState auth, acct;
    FakePlatform platform;
    platform.services[QStringLiteral("RADIUS Authentication")] = &auth;
    platform.services[QStringLiteral("RADIUS Accounting")] = &acct;
    platform.programDirectory = platform.dataDirectory = dir.path() + QLatin1Char('/');

    TMainFrom w(platform, DataSourceNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                          QString(), QString()});
    if (!w.FormCreate()) return 2;
    w.show();
    print("main", serverTitle(&w));

    // The box is read and closed from inside its own modal loop.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        print("box", box ? serverTitle(box) : QStringLiteral("<no box>"));
        if (box) box->close();
    });
    Dialogs::instance().messageBox(&w, QStringLiteral("The Service Could not be opened.  Please ensure you have installed it."),
                                   QStringLiteral("Service Error"), Dialogs::Error, Dialogs::OkOnly);
    Clock::setInstance(nullptr);
    return 0;
}
