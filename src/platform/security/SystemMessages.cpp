/*
 * Maps numeric system error codes to their message text. The texts sit in a constant array of code
 * and text pairs, turned on first use into a hash that every later lookup shares. Each stored text
 * ends in a carriage return and line feed, which text returns as stored and trimmedText strips.
 * Codes not in the array yield an empty string from both.
 */
#include "SystemMessages.h"

#include <QHash>

namespace {

// One message: the code it answers to and its Latin-1 text.
struct Entry {
    quint32 code;
    const char* text;
};

// Worded as the platform words them; the line break is added on lookup.
const Entry kMessages[] = {
    {SysErr::Success, "The operation completed successfully."},
    {SysErr::InvalidFunction, "Incorrect function."},
    {SysErr::FileNotFound, "The system cannot find the file specified."},
    {SysErr::PathNotFound, "The system cannot find the path specified."},
    {SysErr::AccessDenied, "Access is denied."},
    {SysErr::InvalidHandle, "The handle is invalid."},
    {SysErr::NotEnoughMemory, "Not enough storage is available to process this command."},
    {SysErr::InvalidData, "The data is invalid."},
    {SysErr::OutOfMemory, "Not enough storage is available to complete this operation."},
    {SysErr::BadNetPath, "The network path was not found."},
    {SysErr::InvalidParameter, "The parameter is incorrect."},
    {SysErr::InsufficientBuffer, "The data area passed to a system call is too small."},
    {SysErr::AlreadyExists, "Cannot create a file when that file already exists."},
    {SysErr::RegistryCorrupt, "The configuration registry database is corrupt."},
    {SysErr::BadKey, "The configuration registry key is invalid."},
    {SysErr::CantOpenKey, "The configuration registry key could not be opened."},
    {SysErr::CantReadKey, "The configuration registry key could not be read."},
    {SysErr::CantWriteKey, "The configuration registry key could not be written."},
    {SysErr::DependentServicesRunning,
     "A stop control has been sent to a service that other running services are dependent on."},
    {SysErr::InvalidServiceControl, "The requested control is not valid for this service."},
    {SysErr::ServiceRequestTimeout,
     "The service did not respond to the start or control request in a timely fashion."},
    {SysErr::ServiceNoThread, "A thread could not be created for the service."},
    {SysErr::ServiceDatabaseLocked, "The service database is locked."},
    {SysErr::ServiceAlreadyRunning, "An instance of the service is already running."},
    {SysErr::InvalidServiceAccount,
     "The account name is invalid or does not exist, or the password is invalid for the account "
     "name specified."},
    {SysErr::ServiceDisabled,
     "The service cannot be started, either because it is disabled or because it has no enabled "
     "devices associated with it."},
    {SysErr::CircularDependency, "Circular service dependency was specified."},
    {SysErr::ServiceDoesNotExist, "The specified service does not exist as an installed service."},
    {SysErr::ServiceCannotAcceptControl, "The service cannot accept control messages at this time."},
    {SysErr::ServiceNotActive, "The service has not been started."},
    {SysErr::FailedServiceControllerConnect,
     "The service process could not connect to the service controller."},
    {SysErr::ExceptionInService,
     "An exception occurred in the service when handling the control request."},
    {SysErr::DatabaseDoesNotExist, "The database specified does not exist."},
    {SysErr::ServiceSpecificError, "The service has returned a service-specific error code."},
    {SysErr::ProcessAborted, "The process terminated unexpectedly."},
    {SysErr::ServiceDependencyFail, "The dependency service or group failed to start."},
    {SysErr::ServiceLogonFailed, "The service did not start due to a logon failure."},
    {SysErr::ServiceStartHang, "After starting, the service hung in a start-pending state."},
    {SysErr::InvalidServiceLock, "The specified service database lock is invalid."},
    {SysErr::ServiceMarkedForDelete, "The specified service has been marked for deletion."},
    {SysErr::ServiceExists, "The specified service already exists."},
    {SysErr::DuplicateServiceName,
     "The name is already in use as either a service name or a service display name."},
    {SysErr::UnknownRevision, "The revision level is unknown."},
    {SysErr::InvalidOwner, "This security ID may not be assigned as the owner of this object."},
    {SysErr::PrivilegeNotHeld, "A required privilege is not held by the client."},
    {SysErr::NoneMapped, "No mapping between account names and security IDs was done."},
    {SysErr::InvalidAcl, "The access control list (ACL) structure is invalid."},
    {SysErr::InvalidSid, "The security ID structure is invalid."},
    {SysErr::InvalidSecurityDescr, "The security descriptor structure is invalid."},
    {SysErr::AllottedSpaceExceeded, "No more memory is available for security information updates."},
    {SysErr::RpcServerUnavailable, "The RPC server is unavailable."},
};

// Built once, on the first call, by the lambda; C++ runs the initialisation of a function-local
// static only once even when threads race, and later calls return the same hash.
const QHash<quint32, QString>& table()
{
    static const QHash<quint32, QString> t = [] {
        QHash<quint32, QString> h;
        // Should a code appear twice in kMessages, QHash::insert keeps the later text.
        for (const Entry& e : kMessages)
            h.insert(e.code, QString::fromLatin1(e.text) + QStringLiteral("\r\n"));
        return h;
    }();
    return t;
}

}  // namespace

// QHash::value gives an empty, default-constructed QString for a code missing from the table.
QString SystemMessages::text(quint32 code) { return table().value(code); }

QString SystemMessages::trimmedText(quint32 code)
{
    QString t = text(code);
    // Removes every trailing CR and LF in any order, so the stored line break goes while line
    // breaks inside the text are kept.
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}
