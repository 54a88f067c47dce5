/*
 * Supplies the main window's machine operations. openService wraps a TServiceManager in a
 * ManagedService and records either error family in OpenedService instead of throwing.
 * openServiceKey builds and drops a TNewReg to test the security object. The directories come from
 * ServiceContract and InstanceDir.
 */
#include "ConsolePlatform.h"

#include "EServiceMgrError.h"
#include "InstanceDir.h"
#include "ManagedService.h"
#include "ServiceContract.h"
#include "TNewReg.h"
#include "TServiceManager.h"

#include <QProcess>

ConsolePlatform::OpenedService ConsolePlatform::openService(const QString& name)
{
    OpenedService r;
    try {
        // Only these two exception types are caught; any other reaches the caller.
        r.service = std::make_unique<ManagedService>(std::make_unique<TServiceManager>(name));
    } catch (const EServiceMgrError& e) {
        r.errorCode = e.ErrorCode;
        r.errorText = e.message();
    } catch (const ESecObjError& e) {
        r.securityError = true;
        r.errorCode = e.ErrorCode;
        r.errorText = e.message();
    }
    return r;
}

bool ConsolePlatform::startProcess(const QString& program, const QStringList& arguments, const QString&)
{
    // Program and arguments apart, so a directory with blanks still names the
    // right file. The window title has no counterpart for a detached process.
    return QProcess::startDetached(program, arguments);
}

bool ConsolePlatform::openServiceKey(QString* error)
{
    try {
        TNewReg reg(ConfigFamily::AuthService);
        // reg is destroyed on return; only its construction matters.
        return true;
    } catch (const ESecObjError& e) {
        if (error) *error = e.message();
        return false;
    }
}

QString ConsolePlatform::programDir() const { return ServiceContract::programDir(); }

QString ConsolePlatform::dataDir() const { return InstanceDir::path() + QLatin1Char('/'); }
