/*
 * Tries to open the named service through the platform and sorts what happened into an Outcome,
 * moving the opened ServiceControl into the Result only on success. A security failure is checked
 * before any error code. Access denied and unknown errors show a box. A missing service is
 * installed by starting its executable with the install arguments, then opened once more after a
 * fixed wait. Every debug line comes from the Lines passed in, so the same code serves the
 * authentication and accounting services.
 */
#include "ServiceStartup.h"

#include "Clock.h"
#include "Dialogs.h"

namespace {
constexpr quint32 ErrorAccessDenied = 5;
constexpr quint32 ErrorServiceDoesNotExist = 1060;
constexpr int InstallWaitMs = 4000;
}  // namespace

const ServiceStartup::Lines ServiceStartup::AuthenticationLines{
    "Could Not find Service, attempting to install please wait...",
    "Unable to install service.",
    "Service Installed OK"};

const ServiceStartup::Lines ServiceStartup::AccountingLines{
    "Could Not find Accounting Service, attempting to install please wait...",
    "Unable to install accounting service.",
    "Accounting Service Installed OK"};

ServiceStartup::Result ServiceStartup::open(ConsolePlatform& platform, const RadiusService& which,
                                            const Lines& lines,
                                            const std::function<void(const QString&)>& addDebugLine)
{
    // The same name is used for the first open and for the retry after an install.
    const QString name = QString::fromLatin1(which.serviceName);
    Result result;
    ConsolePlatform::OpenedService opened = platform.openService(name);
    if (opened.service) {
        result.service = std::move(opened.service);
        result.outcome = Outcome::Opened;
        return result;
    }
    if (opened.securityError) {
        result.outcome = Outcome::SecurityFailed;
        return result;
    }
    switch (opened.errorCode) {
    case ErrorAccessDenied:
        Dialogs::instance().messageBox(
            nullptr, QStringLiteral("You do not have the necessary privilege to configure the service."),
            QStringLiteral("ACCESS-DENIED"), Dialogs::Error, Dialogs::OkOnly);
        result.outcome = Outcome::AccessDenied;
        return result;
    case ErrorServiceDoesNotExist: {
        addDebugLine(QString::fromLatin1(lines.notFound));
        // The executable name is appended to programDir with no separator added between them.
        const QString program = platform.programDir() + QLatin1String(which.executable);
        if (!platform.startProcess(program, ServiceContract::installArguments(),
                                   QString::fromLatin1(which.installTitle))) {
            addDebugLine(QString::fromLatin1(lines.unableToInstall));
            result.outcome = Outcome::InstallFailed;
            return result;
        }
        // This wait happens only when the install process was started. It is followed by a single
        // retry and no further attempts.
        Clock::instance().sleep(InstallWaitMs);
        opened = platform.openService(name);
        if (opened.securityError) {
            result.outcome = Outcome::SecurityFailed;
        } else if (opened.service) {
            result.service = std::move(opened.service);
            result.outcome = Outcome::Installed;
            addDebugLine(QString::fromLatin1(lines.installed));
        } else {
            result.outcome = Outcome::NotInstalled;
        }
        return result;
    }
    default:
        // The box keeps its wording; the debug window says what really failed
        // (often that the service manager cannot be reached, and on which socket).
        addDebugLine(name + QStringLiteral(": ") +
                     (opened.errorText.isEmpty() ? QStringLiteral("error %1").arg(opened.errorCode) : opened.errorText));
        Dialogs::instance().messageBox(
            nullptr, QStringLiteral("The Service Could not be opened.  Please ensure you have installed it."),
            QStringLiteral("Service Error"), Dialogs::Error, Dialogs::OkOnly);
        result.outcome = Outcome::OpenFailed;
        return result;
    }
}
