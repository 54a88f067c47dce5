#pragma once
// Values of the service control interface shared by the console, the service
// manager process, the service programs and the command-line tool. They keep
// the numbers administrators and the console already know.
#include "AccessCheck.h"

#include <QtGlobal>

namespace Scm {

// Access rights on the manager itself; standard, generic and service rights
// are AccessRights' (AccessCheck.h).
constexpr quint32 ManagerConnect = 0x0001;
constexpr quint32 ManagerCreateService = 0x0002;
constexpr quint32 ManagerEnumerate = 0x0004;
constexpr quint32 ManagerLock = 0x0008;
constexpr quint32 ManagerQueryLockStatus = 0x0010;
constexpr quint32 ManagerModifyBootConfig = 0x0020;
constexpr quint32 ManagerAllAccess = AccessRights::ScManagerAllAccess;

// What everybody but an administrator may do with a freshly installed service.
constexpr quint32 ServiceReadOnlyAccess = AccessRights::ServiceQueryConfig | AccessRights::ServiceQueryStatus
                                          | AccessRights::ServiceInterrogate
                                          | AccessRights::ServiceEnumerateDependents | AccessRights::ReadControl;

// Service types, start types and error control.
constexpr quint32 ServiceWin32OwnProcess = 0x10;
constexpr quint32 AutoStart = 2;
constexpr quint32 DemandStart = 3;
constexpr quint32 Disabled = 4;
constexpr quint32 ErrorNormal = 1;
constexpr quint32 NoChange = 0xFFFFFFFF;

// States.
constexpr quint32 Stopped = 1;
constexpr quint32 StartPending = 2;
constexpr quint32 StopPending = 3;
constexpr quint32 Running = 4;
constexpr quint32 ContinuePending = 5;
constexpr quint32 PausePending = 6;
constexpr quint32 Paused = 7;

// Controls, and which of them a service accepts.
constexpr quint32 ControlStop = 1;
constexpr quint32 ControlPause = 2;
constexpr quint32 ControlContinue = 3;
constexpr quint32 ControlInterrogate = 4;
constexpr quint32 AcceptStop = 1;

// Parts of a security descriptor: SecurityDescriptor::Information.
// Error codes are SysErr's (SystemMessages.h), the one table of system texts.

// The seven fields of a service's status, in their classic order.
struct ServiceStatus {
    quint32 serviceType = 0;
    quint32 currentState = 0;
    quint32 controlsAccepted = 0;
    quint32 win32ExitCode = 0;
    quint32 serviceSpecificExitCode = 0;
    quint32 checkPoint = 0;
    quint32 waitHint = 0;
};

// A service's configuration as QueryServiceConfig lays it into the caller's
// buffer: this header first, the texts (UTF-8, zero-terminated) after it.
// dependencies is a list of zero-terminated names ended by an empty name.
struct ServiceConfigBuffer {
    quint32 serviceType;
    quint32 startType;
    quint32 errorControl;
    const char* binaryPathName;
    const char* loadOrderGroup;
    quint32 tagId;
    const char* dependencies;
    const char* serviceStartName;
    const char* displayName;
};

}  // namespace Scm
