/*
 * Restarts whichever of the two RADIUS services is running. It connects to the service manager,
 * and for each service it opens the service, checks its state, sends stop, polls until the service
 * reports stopped, then starts it again. A scoped wrapper closes every handle on each return path.
 * Each outcome adds one line to the caller's report, and a missing service, a stopped service or
 * an absent manager counts as success.
 */
#include "ServiceRestart.h"

#include "AccessCheck.h"
#include "Clock.h"
#include "LastError.h"
#include "ScmClient.h"
#include "ServiceContract.h"
#include "SystemMessages.h"

namespace {
// Owns a manager or service handle and closes it when it leaves scope, so early returns need no
// cleanup.
struct Handle {
    ScHandle* h = nullptr;
    ~Handle()
    {
        if (h) ScmClient::closeServiceHandle(h);
    }
};

// Builds a line like "NAME: CALL failed CODE: TEXT", reading the last error first before other
// calls can overwrite it, and appends the manager's extra detail in parentheses when there is any.
QString failure(const QString& service, const QString& call)
{
    const quint32 code = LastError::get();
    QString text = QStringLiteral("%1: %2 failed %3: %4").arg(service, call).arg(code).arg(SystemMessages::trimmedText(code));
    if (!ScmClient::lastErrorDetail().isEmpty()) text += QStringLiteral(" (%1)").arg(ScmClient::lastErrorDetail());
    return text;
}

bool restartOne(ScHandle* manager, const QString& name, QStringList* report)
{
    using namespace AccessRights;
    Handle svc;
    svc.h = ScmClient::openService(manager, name, ServiceQueryStatus | ServiceStart | ServiceStop);
    if (!svc.h) {
        // Not installed: nothing reads the old settings.
        if (LastError::get() == SysErr::ServiceDoesNotExist) {
            *report << QStringLiteral("%1: not installed").arg(name);
            return true;
        }
        *report << failure(name, QStringLiteral("OpenService"));
        return false;
    }
    Scm::ServiceStatus st;
    if (!ScmClient::queryServiceStatus(svc.h, &st)) {
        *report << failure(name, QStringLiteral("QueryServiceStatus"));
        return false;
    }
    if (st.currentState != Scm::Running) {
        *report << QStringLiteral("%1: not running, left as it is").arg(name);
        return true;
    }
    if (!ScmClient::controlService(svc.h, Scm::ControlStop, &st)) {
        *report << failure(name, QStringLiteral("ControlService"));
        return false;
    }
    Clock& clock = Clock::instance();
    // The wait is capped at StopWaitMs and polled every PollMs, so with 30000 and 250 the state is
    // read about 120 times; st starts from the status that controlService returned.
    const qint64 until = clock.nowMs() + ServiceRestart::StopWaitMs;
    while (st.currentState != Scm::Stopped && clock.nowMs() < until) {
        clock.sleep(ServiceRestart::PollMs);
        if (!ScmClient::queryServiceStatus(svc.h, &st)) {
            *report << failure(name, QStringLiteral("QueryServiceStatus"));
            return false;
        }
    }
    if (st.currentState != Scm::Stopped) {
        *report << QStringLiteral("%1: did not stop within %2 s; restart it by hand")
                       .arg(name)
                       .arg(ServiceRestart::StopWaitMs / 1000);
        return false;
    }
    if (!ScmClient::startService(svc.h)) {
        *report << failure(name, QStringLiteral("StartService"));
        return false;
    }
    *report << QStringLiteral("%1: restarted").arg(name);
    return true;
}
}  // namespace

bool ServiceRestart::restartRunning(QStringList* report)
{
    Handle manager;
    manager.h = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    if (!manager.h) {
        // No manager answering: it runs the services, so none is running.
        if (LastError::get() == SysErr::RpcServerUnavailable) {
            *report << QStringLiteral("the service manager is not running; no service to restart");
            return true;
        }
        *report << failure(QStringLiteral("service manager"), QStringLiteral("OpenSCManager"));
        return false;
    }
    bool ok = true;
    for (const RadiusService& s : {ServiceContract::Authentication, ServiceContract::Accounting})
        ok = restartOne(manager.h, QString::fromLatin1(s.serviceName), report) && ok;
    return ok;
}
