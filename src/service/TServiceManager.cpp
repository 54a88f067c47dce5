/*
 * Drives one service through the service-manager client. The constructor opens the manager and the
 * service and fills Status and the configuration fields, which later calls read and refresh.
 * Start, Stop and SetStartType act on the open Service handle, with Stop polling Status until the
 * service stops. PrepareDebug rebuilds the service's own command line so it can run as a plain
 * process. The security overrides move a descriptor between the service and the base class's
 * fields, releasing those fields after every write. Manager failures raise EServiceMgrError with
 * the system error code; security failures raise ESecObjError.
 */
#include "TServiceManager.h"

#include "Clock.h"
#include "ESecObjError.h"
#include "EServiceMgrError.h"
#include "LastError.h"
#include "ScmClient.h"
#include "SystemMessages.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <new>

namespace {
// The environment variable through which a debug-started program learns the
// title its window should carry (a terminal shows it as its title).
const QString WindowTitleVar = QStringLiteral("QRS_WINDOW_TITLE");
}  // namespace

// Carries the system error code so that callers can tell access denied, a missing service and a
// service that is not running apart.
void TServiceManager::raiseService(const QString& text, quint32 code) { throw EServiceMgrError(text, code); }

TServiceManager::TServiceManager(const QString& serviceName)
{
    // A constructor that throws runs no destructor, so any handle opened before the failure is
    // closed here and the error is rethrown.
    try {
        SCManager = ScmClient::openSCManager(QString(), QString(), Scm::ManagerAllAccess);
        if (!SCManager) {
            const quint32 code = LastError::get();
            QString text = QStringLiteral("Error Openning Service Manager");
            // Say plainly when the manager itself cannot be reached.
            if (code == SysErr::RpcServerUnavailable) text += QStringLiteral(": ") + ScmClient::lastErrorDetail();
            raiseService(text, code);
        }
        Service = ScmClient::openService(SCManager, serviceName, AccessRights::ServiceAllAccess);
        if (!Service) raiseService(QStringLiteral("Error Openning Service"), LastError::get());
        // Both reads need the open service handle, so they come last, and either may throw into
        // the cleanup below.
        QueryStatus();
        QueryConfig();
    } catch (...) {
        closeHandles();
        throw;
    }
}

TServiceManager::~TServiceManager() { closeHandles(); }

// Each handle is nulled after it is closed, so a repeated call closes nothing twice.
void TServiceManager::closeHandles()
{
    if (Service) ScmClient::closeServiceHandle(Service);
    Service = nullptr;
    if (SCManager) ScmClient::closeServiceHandle(SCManager);
    SCManager = nullptr;
}

// Any value outside the seven known states, zero included, yields "State Unknown".
QString TServiceManager::StateName(quint32 state)
{
    switch (state) {
    case Scm::Stopped: return QStringLiteral("Stopped");
    case Scm::StartPending: return QStringLiteral("Start Pending");
    case Scm::StopPending: return QStringLiteral("Stop Pending");
    case Scm::Running: return QStringLiteral("Running");
    case Scm::ContinuePending: return QStringLiteral("Continue Pending");
    case Scm::PausePending: return QStringLiteral("Pause Pending");
    case Scm::Paused: return QStringLiteral("Paused");
    default: return QStringLiteral("State Unknown");
    }
}

void TServiceManager::QueryStatus()
{
    if (!ScmClient::queryServiceStatus(Service, &Status))
        raiseService(QStringLiteral("Error Querying Service"), LastError::get());
    // For a running service, an interrogate control asks it to report afresh. If that control
    // fails, the state and exit code from the plain query are put back, because the failed call
    // may have written into Status.
    if (Status.currentState == Scm::Running) {
        const quint32 state = Status.currentState;
        const quint32 exitCode = Status.win32ExitCode;
        if (!ScmClient::controlService(Service, Scm::ControlInterrogate, &Status)) {
            Status.currentState = state;
            Status.win32ExitCode = exitCode;
        }
    }
}

void TServiceManager::QueryConfig()
{
    // The first call passes no buffer and only learns the size, so its insufficient-buffer failure
    // is expected and any other error is raised.
    quint32 needed = 0;
    if (!ScmClient::queryServiceConfig(Service, nullptr, 0, &needed)
        && LastError::get() != SysErr::InsufficientBuffer)
        raiseService(QStringLiteral("Error Querying Service Config"), LastError::get());
    // The nothrow new lets a failed allocation surface as an EServiceMgrError rather than as
    // std::bad_alloc.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[needed]);
    if (!buffer) raiseService(QStringLiteral("Memory Allocation Failed"), SysErr::NotEnoughMemory);
    auto* config = reinterpret_cast<Scm::ServiceConfigBuffer*>(buffer.get());
    if (!ScmClient::queryServiceConfig(Service, config, needed, &needed))
        raiseService(QStringLiteral("Error Querying Service Config"), LastError::get());
    ServiceStartName = QString::fromUtf8(config->serviceStartName);
    DisplayName = QString::fromUtf8(config->displayName);
    Dependencies.clear();
    // Dependencies is a run of strings, each ended by a zero byte, with an empty string ending the
    // run: "A\0B\0\0" gives A then B, and a null pointer gives none.
    for (const char* d = config->dependencies; d && *d; d += qstrlen(d) + 1) Dependencies << QString::fromUtf8(d);
    LoadOrderGroup = QString::fromUtf8(config->loadOrderGroup);
    ErrorControl = config->errorControl;
    TagId = config->tagId;
    BinaryPathName = QString::fromUtf8(config->binaryPathName);
    ServiceType = config->serviceType;
    StartType = config->startType;
}

// Every other configuration field is copied, set to no change or emptied, and the strings are
// passed as nulls, so only the start type is altered. The copies are put back whether or not the
// call worked. StartType keeps the new value, and TagId keeps whatever the call leaves in it.
void TServiceManager::SetStartType(quint32 startType)
{
    const QString startName = ServiceStartName, binary = BinaryPathName, group = LoadOrderGroup,
                  password = ServicePassword;
    const quint32 type = ServiceType, errorControl = ErrorControl;
    const QStringList deps = Dependencies;
    ServiceStartName.clear();
    BinaryPathName.clear();
    LoadOrderGroup.clear();
    ServicePassword.clear();
    ServiceType = Scm::NoChange;
    ErrorControl = Scm::NoChange;
    Dependencies.clear();
    StartType = startType;
    TagId = 0;
    const bool ok = ScmClient::changeServiceConfig(Service, ServiceType, StartType, ErrorControl, nullptr, nullptr,
                                                   &TagId, nullptr, nullptr, nullptr, nullptr);
    // The error code is taken straight after the call, before the restoring assignments run, so
    // nothing in the restore can replace it.
    const quint32 code = LastError::get();
    ServiceStartName = startName;
    BinaryPathName = binary;
    LoadOrderGroup = group;
    ServicePassword = password;
    ServiceType = type;
    ErrorControl = errorControl;
    Dependencies = deps;
    if (!ok) raiseService(QStringLiteral("Error Changing Service Config"), code);
}

void TServiceManager::Start()
{
    if (!ScmClient::startService(Service)) raiseService(QStringLiteral("Error Starting Service"), LastError::get());
}

void TServiceManager::Stop()
{
    // Times are read through the Clock singleton, so the wait is measured and paced by it.
    Clock& clock = Clock::instance();
    const qint64 started = clock.nowMs();
    if (!ScmClient::controlService(Service, Scm::ControlStop, &Status))
        raiseService(QStringLiteral("Error stopping service"), LastError::get());
    // A value of -1 can never equal a 32-bit check point widened to qint64, so the first pass
    // through the loop always sleeps.
    qint64 lastCheckPoint = -1;
    while (Status.currentState != Scm::Stopped && clock.nowMs() - started < StopTimeoutMs) {
        if (qint64(Status.checkPoint) == lastCheckPoint) break;  // no progress
        lastCheckPoint = Status.checkPoint;
        // Each pause is the service's wait hint capped at the bound: a hint of 30000 ms sleeps
        // 10000 ms, and a hint of 0 re-queries at once.
        clock.sleep(int(qMin<quint32>(Status.waitHint, StopTimeoutMs)));
        ScmClient::queryServiceStatus(Service, &Status);
    }
    if (Status.currentState != Scm::Stopped) {
        // The status calls succeeded, so the last error says nothing; report the
        // time-out instead of "The operation completed successfully".
        quint32 code = LastError::get();
        if (code == SysErr::Success) code = SysErr::ServiceRequestTimeout;
        raiseService(QStringLiteral("Error stopping service"), code);
    }
}

TServiceManager::DebugCommand TServiceManager::PrepareDebug(const QString& argumentText)
{
    // The configuration is refreshed so the command line is the service's current one. A service
    // that was not running is not an error here; any other stop failure propagates.
    QueryConfig();
    try {
        Stop();
    } catch (const EServiceMgrError& e) {
        if (e.ErrorCode != SysErr::ServiceNotActive) throw;
    }
    // splitCommand honours quotes, so a quoted "C:\Program Files\svc.exe" followed by -debug
    // yields that path as the program and -debug as the one argument. Only blank text on both
    // sides leaves nothing to run.
    QStringList parts = QProcess::splitCommand(BinaryPathName + QLatin1Char(' ') + argumentText);
    if (parts.isEmpty()) raiseService(QStringLiteral("Error Starting Service in Debug Mode"), SysErr::FileNotFound);
    DebugCommand c;
    c.program = parts.takeFirst();
    c.arguments = parts;
    c.environment = QProcessEnvironment::systemEnvironment();
    // The variable is added to a copy of the console's own environment, so the child inherits
    // everything else.
    c.environment.insert(WindowTitleVar, DisplayName);
    c.title = DisplayName;
    return c;
}

void TServiceManager::StartDebug(const QString& argumentText)
{
    const DebugCommand c = PrepareDebug(argumentText);
    QProcess process;
    process.setProgram(c.program);
    process.setArguments(c.arguments);
    process.setProcessEnvironment(c.environment);
    // The process is detached, so the program outlives this QProcess, and any failure to launch is
    // reported as file not found.
    if (!process.startDetached())
        raiseService(QStringLiteral("Error Starting Service in Debug Mode"), SysErr::FileNotFound);
}

void TServiceManager::ApplySecurity()
{
    if (!Service) throw ESecObjError(QStringLiteral("Invalid Service Handle"), SysErr::InvalidHandle);
    QByteArray bytes;
    bool ok = false;
    quint32 code = 0;
    // Whether the write succeeds or throws, the descriptor fields are released. The error code is
    // read before the release so that it reflects the write.
    try {
        bytes = selfRelativeDescriptor();
        ok = ScmClient::setServiceObjectSecurity(Service, SecurityDescriptor::DaclInformation, bytes);
        code = LastError::get();
    } catch (...) {
        ReleaseSecurity();
        throw;
    }
    ReleaseSecurity();
    if (!ok) throw ESecObjError(QStringLiteral("SetServiceObjectSecurity Failed"), code);
}

void TServiceManager::ReadSecurity()
{
    if (!Service) throw ESecObjError(QStringLiteral("Invalid Service Handle"), SysErr::InvalidHandle);
    // A single fixed 8192-byte buffer is used, and the result is cut to the size reported as
    // needed before ImportDescriptor parses it.
    constexpr quint32 BufferSize = 8192;
    QByteArray buffer(int(BufferSize), '\0');
    quint32 needed = 0;
    if (!ScmClient::queryServiceObjectSecurity(Service, SecurityDescriptor::DaclInformation, buffer.data(),
                                               BufferSize, &needed))
        throw ESecObjError(QStringLiteral("QueryServiceObjectSecurity Failed"), LastError::get());
    buffer.truncate(int(needed));
    ImportDescriptor(buffer);
}
