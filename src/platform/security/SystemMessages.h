#pragma once
// The system's error codes that the platform layers raise and the console
// meets, and their texts. Every module takes its system texts from here.
#include <QString>

namespace SysErr {
constexpr quint32 Success = 0;
constexpr quint32 InvalidFunction = 1;
constexpr quint32 FileNotFound = 2;
constexpr quint32 PathNotFound = 3;
constexpr quint32 AccessDenied = 5;
constexpr quint32 InvalidHandle = 6;
constexpr quint32 NotEnoughMemory = 8;
constexpr quint32 InvalidData = 13;
constexpr quint32 OutOfMemory = 14;
constexpr quint32 BadNetPath = 53;
constexpr quint32 InvalidParameter = 87;
constexpr quint32 InsufficientBuffer = 122;
constexpr quint32 AlreadyExists = 183;
constexpr quint32 RegistryCorrupt = 1009;
constexpr quint32 BadKey = 1010;
constexpr quint32 CantOpenKey = 1011;
constexpr quint32 CantReadKey = 1012;
constexpr quint32 CantWriteKey = 1013;
constexpr quint32 DependentServicesRunning = 1051;
constexpr quint32 InvalidServiceControl = 1052;
constexpr quint32 ServiceRequestTimeout = 1053;
constexpr quint32 ServiceNoThread = 1054;
constexpr quint32 ServiceDatabaseLocked = 1055;
constexpr quint32 ServiceAlreadyRunning = 1056;
constexpr quint32 InvalidServiceAccount = 1057;
constexpr quint32 ServiceDisabled = 1058;
constexpr quint32 CircularDependency = 1059;
constexpr quint32 ServiceDoesNotExist = 1060;
constexpr quint32 ServiceCannotAcceptControl = 1061;
constexpr quint32 ServiceNotActive = 1062;
constexpr quint32 FailedServiceControllerConnect = 1063;
constexpr quint32 ExceptionInService = 1064;
constexpr quint32 DatabaseDoesNotExist = 1065;
constexpr quint32 ServiceSpecificError = 1066;
constexpr quint32 ProcessAborted = 1067;
constexpr quint32 ServiceDependencyFail = 1068;
constexpr quint32 ServiceLogonFailed = 1069;
constexpr quint32 ServiceStartHang = 1070;
constexpr quint32 InvalidServiceLock = 1071;
constexpr quint32 ServiceMarkedForDelete = 1072;
constexpr quint32 ServiceExists = 1073;
constexpr quint32 DuplicateServiceName = 1078;
constexpr quint32 UnknownRevision = 1305;
constexpr quint32 InvalidOwner = 1307;
constexpr quint32 PrivilegeNotHeld = 1314;
constexpr quint32 NoneMapped = 1332;
constexpr quint32 InvalidAcl = 1336;
constexpr quint32 InvalidSid = 1337;
constexpr quint32 InvalidSecurityDescr = 1338;
constexpr quint32 AllottedSpaceExceeded = 1344;
constexpr quint32 RpcServerUnavailable = 1722;
}  // namespace SysErr

class SystemMessages {
public:
    // The system's text for code, ending in a line break ("\r\n") as the
    // system's table has it; an unknown code gives an empty text.
    static QString text(quint32 code);
    // The same without the trailing line break.
    static QString trimmedText(quint32 code);
};
