#pragma once
// The console's handle on one service through the service manager: opens it
// by name, keeps a copy of its status and configuration, starts, stops,
// debug-starts it, changes its start type, and reads and writes its security
// descriptor. Failures are EServiceMgrError (ESecObjError for the security
// operations); callers tell code 5 (access denied), 1060 (no such service)
// and 1062 (not running) apart.
#include "ScmTypes.h"
#include "TSecureableObject.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ScHandle;

class TServiceManager : public TSecureableObject {
public:
    // Create: opens the manager (full access) and the service (full access),
    // then reads its status and configuration.
    explicit TServiceManager(const QString& serviceName);
    ~TServiceManager() override;

    void ApplySecurity() override;
    void ReadSecurity() override;

    quint32 State() const { return Status.currentState; }
    QString StateName() const { return StateName(Status.currentState); }
    static QString StateName(quint32 state);

    void QueryStatus();
    void QueryConfig();
    void SetStartType(quint32 startType);
    void Start();
    // Returns when the service has stopped; waits at most 10000 ms and gives
    // up as soon as the check point stops advancing.
    void Stop();
    // Stops the service if it runs and starts its program with argumentText
    // (the callers pass "-debug") as an ordinary process titled DisplayName.
    void StartDebug(const QString& argumentText);
    // What StartDebug runs, after the same stop, for a caller that runs it
    // itself (the console's debug output window).
    struct DebugCommand {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;  // with the window title for the program
        QString title;                    // DisplayName
    };
    DebugCommand PrepareDebug(const QString& argumentText);

    // The stop wait's bound.
    static constexpr int StopTimeoutMs = 10000;

    ScHandle* SCManager = nullptr;
    ScHandle* Service = nullptr;
    QString ServiceStartName;
    QString DisplayName;
    QString BinaryPathName;
    QString LoadOrderGroup;
    QString ServicePassword;  // always empty; passed as no change
    QStringList Dependencies;
    Scm::ServiceStatus Status;
    quint32 ServiceType = 0;
    quint32 StartType = 0;
    quint32 ErrorControl = 0;
    quint32 TagId = 0;

private:
    [[noreturn]] static void raiseService(const QString& text, quint32 code);
    void closeHandles();
};
