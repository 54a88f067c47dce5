/*
 * Loads the paging library for a single call, finds PowerPage, passes the page's fields as local
 * 8-bit texts plus a zeroed error buffer, and unloads the library again. The outcome and any text
 * from the loader or the library come back as a Result, which MessageText and MessageCaption turn
 * into the pager test's message box.
 */
#include "TPagingLibrary.h"

#include "PowerPage.h"

#include <QCoreApplication>

#include <cstring>
#include <dlfcn.h>

namespace {
// Closes the handle on every return path of Send, including a missing entry point.
struct Library {
    void* handle;
    ~Library()
    {
        if (handle) ::dlclose(handle);
    }
};
}  // namespace

QString TPagingLibrary::DefaultPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(FileName);
}

TPagingLibrary::Result TPagingLibrary::Send(const QString& libraryPath, const Page& page)
{
    Result r;
    // A path with a slash: never searched for along the library path.
    const QByteArray path = libraryPath.contains(QLatin1Char('/')) ? libraryPath.toLocal8Bit()
                                                                   : ("./" + libraryPath.toLocal8Bit());
    // A bare name such as libpowerp32.so becomes ./libpowerp32.so, relative to the working
    // directory rather than the program's folder; DefaultPath gives the path beside the program.
    Library lib{::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)};
    if (!lib.handle) {
        r.outcome = Outcome::NotLoaded;
        // dlerror holds the reason this dlopen failed.
        r.detail = QString::fromLocal8Bit(::dlerror());
        return r;
    }
    auto entry = reinterpret_cast<PowerPageFn>(::dlsym(lib.handle, POWERPAGE_ENTRY));
    if (!entry) {
        r.outcome = Outcome::NoEntry;
        r.detail = QStringLiteral("The paging library has no entry point PowerPage");
        return r;
    }
    // Each array has to outlive the call, because PowerPage gets only pointers into them.
    const QByteArray a1 = page.commPort.toLocal8Bit(), a2 = page.baudRate.toLocal8Bit(),
                     a3 = page.initString.toLocal8Bit(), a4 = page.dialString.toLocal8Bit(),
                     a5 = page.serviceNumber.toLocal8Bit(), a6 = page.pagerNumber.toLocal8Bit(),
                     a7 = page.timeoutSeconds.toLocal8Bit(), a8 = page.message.toLocal8Bit(),
                     a9 = page.logFile.toLocal8Bit(), a11 = page.title.toLocal8Bit(),
                     a12 = page.status.toLocal8Bit(), a13 = page.hint.toLocal8Bit(), a14 = page.flag.toLocal8Bit();
    // One byte more than the library is told of, so its text always ends.
    char error[POWERPAGE_ERROR_SIZE + 1] = {};
    // The error buffer goes tenth, between the log file and the title.
    const int rc = entry(a1.constData(), a2.constData(), a3.constData(), a4.constData(), a5.constData(),
                         a6.constData(), a7.constData(), a8.constData(), a9.constData(), error, a11.constData(),
                         a12.constData(), a13.constData(), a14.constData());
    if (rc == 0) {
        r.outcome = Outcome::Sent;
        return r;
    }
    r.outcome = Outcome::Failed;
    // strnlen stops at the size the library was given, so a buffer filled to the end still gives
    // at most POWERPAGE_ERROR_SIZE characters.
    r.detail = QString::fromLocal8Bit(error, int(::strnlen(error, POWERPAGE_ERROR_SIZE)));
    return r;
}

QString TPagingLibrary::MessageText(const Result& r)
{
    switch (r.outcome) {
    case Outcome::Sent: return QStringLiteral("Page Message Sent OK");
    case Outcome::NotLoaded: return QStringLiteral("Error Loading DLL: ") + r.detail;
    // NoEntry and Failed share this text.
    default: return QStringLiteral("Error Sending Message: ") + r.detail;
    }
}

QString TPagingLibrary::MessageCaption(const Result& r)
{
    return r.outcome == Outcome::Sent ? QStringLiteral("Pager Test") : QStringLiteral("Pager Error");
}
