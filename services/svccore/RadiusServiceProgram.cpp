/*
 * Dispatches the service program's command line. When the service manager started the process, it
 * runs as the service; otherwise it installs the service, removes it or runs it in the foreground.
 * Each path opens a ServiceLog named after the executable. install and remove talk to the manager
 * through ScmClient handles that Closer releases. debug and runAsService start a
 * RadiusServiceWorker and run the Qt event loop until a signal or a stop control ends it.
 * Termination signals reach the loop through a socket pair, so the quit work runs outside the
 * signal handler.
 */
#include "RadiusServiceProgram.h"

#include "LastError.h"
#include "LogText.h"
#include "RadiusServiceWorker.h"
#include "ScmClient.h"
#include "ScmServiceHost.h"
#include "ServiceLog.h"
#include "SystemMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Index 0 is the end the signal handler writes and index 1 the end a QSocketNotifier watches; both
// stay -1 until the first setup.
int g_sigFds[2] = {-1, -1};

// Only write() runs in the handler, and its result is ignored.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_sigFds[0], &b, 1);
}

// Runs quit on SIGINT/SIGTERM, through the event loop.
void onTerminationSignal(QObject* context, std::function<void()> quit)
{
    // The socket pair is made once and reused by later calls; if it cannot be made, the function
    // returns before installing handlers, so the signals keep their default action and quit is
    // never wired.
    if (g_sigFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sigFds) != 0) return;
    // sa_flags stays zero, so SA_RESTART is not set and calls interrupted by these signals fail
    // with EINTR.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    auto* n = new QSocketNotifier(g_sigFds[1], QSocketNotifier::Read, context);
    // Reading the byte drains it so the notifier does not fire again for the same signal; quit
    // then runs on the event loop's thread.
    QObject::connect(n, &QSocketNotifier::activated, context, [quit] {
        char b;
        [[maybe_unused]] ssize_t r = ::read(g_sigFds[1], &b, 1);
        quit();
    });
}

// Produces "<message> (error N)"; for the RPC-server-unavailable code, the client's last error
// detail is appended to the message.
QString errorText(quint32 code)
{
    QString t = SystemMessages::trimmedText(code);
    if (code == SysErr::RpcServerUnavailable) t += QLatin1Char(' ') + ScmClient::lastErrorDetail();
    return QStringLiteral("%1 (error %2)").arg(t).arg(code);
}

QString name(const RadiusService& s) { return QString::fromLatin1(s.serviceName); }
QString exe(const RadiusService& s) { return QString::fromLatin1(s.executable); }

// Closes a manager or service handle when it leaves scope, so every early return in install and
// remove releases what was opened.
struct Closer {
    ScHandle* h = nullptr;
    ~Closer() { if (h) ScmClient::closeServiceHandle(h); }
};
}  // namespace

QString RadiusServiceProgram::ownBinaryPath()
{
    const QString p = QCoreApplication::applicationFilePath();
    // A path with blanks is wrapped in quotes, so /opt/my app/radius is kept as "/opt/my
    // app/radius".
    return p.contains(QLatin1Char(' ')) ? QLatin1Char('"') + p + QLatin1Char('"') : p;
}

int RadiusServiceProgram::run(const QStringList& args)
{
    // A program the manager started is the service and nothing else: whoever
    // may only start it must not get an install, a removal or a debug run.
    if (ScmServiceHost::startedByManager()) {
        if (args.isEmpty()) return runAsService();
        // Any argument at all is refused and logged in printable form, and the exit code is 2.
        ServiceLog(exe(m_service))
            .write(QStringLiteral("%1: refused the start arguments \"%2\"")
                       .arg(name(m_service), LogText::printable(args.join(QLatin1Char(' ')))));
        return 2;
    }
    // Each option must be the only argument; "-install -debug" or an unknown word prints the usage
    // text and returns 2.
    if (args.size() == 1 && args.first() == QLatin1String("-install")) return install();
    if (args.size() == 1 && args.first() == QLatin1String("-remove")) return remove();
    if (args.size() == 1 && args.first() == QLatin1String("-debug")) return debug();
    std::fprintf(stderr,
                 "Usage: %s -install | -remove | -debug\n"
                 "  -install  register \"%s\" with the service manager\n"
                 "  -remove   stop and delete the service\n"
                 "  -debug    run the service in the foreground (Ctrl+C ends it)\n"
                 "Without an option the program runs only when the service manager starts it.\n",
                 m_service.executable, m_service.serviceName);
    return 2;
}

int RadiusServiceProgram::install()
{
    ServiceLog log(exe(m_service));
    Closer mgr;
    mgr.h = ScmClient::openSCManager(QString(), QString(), Scm::ManagerCreateService);
    if (!mgr.h) {
        const QString msg = QStringLiteral("Cannot install %1: %2").arg(name(m_service), errorText(LastError::get()));
        log.write(msg);
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return 1;
    }
    Closer svc;
    // The new service's handle asks only for query-status access, and the service name doubles as
    // its display name.
    svc.h = ScmClient::createService(mgr.h, name(m_service), name(m_service), AccessRights::ServiceQueryStatus,
                                     Scm::ServiceWin32OwnProcess, Scm::DemandStart, Scm::ErrorNormal,
                                     ownBinaryPath());
    // An existing service counts as success, so running -install twice returns 0 both times.
    if (!svc.h && LastError::get() == SysErr::ServiceExists) {
        std::printf("%s is already installed.\n", m_service.serviceName);
        return 0;
    }
    if (!svc.h) {
        const QString msg = QStringLiteral("Cannot install %1: %2").arg(name(m_service), errorText(LastError::get()));
        log.write(msg);
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return 1;
    }
    log.write(QStringLiteral("%1 installed (%2)").arg(name(m_service), ownBinaryPath()));
    std::printf("%s installed.\n", m_service.serviceName);
    return 0;
}

int RadiusServiceProgram::remove()
{
    ServiceLog log(exe(m_service));
    Closer mgr, svc;
    mgr.h = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    // Without a manager handle, svc.h stays null, and the failure branch below reports the error
    // left by openSCManager.
    if (mgr.h)
        svc.h = ScmClient::openService(mgr.h, name(m_service),
                                       AccessRights::Delete | AccessRights::ServiceStop
                                           | AccessRights::ServiceQueryStatus);
    if (!svc.h) {
        std::fprintf(stderr, "Cannot remove %s: %s\n", m_service.serviceName,
                     qPrintable(errorText(LastError::get())));
        return 1;
    }
    Scm::ServiceStatus st;
    // A failed stop control (a service that is not running, say) skips the wait. Otherwise the
    // code polls every 200 ms for up to 10 s and stops early if a status query fails; deletion
    // goes ahead whether or not the service has stopped.
    if (ScmClient::controlService(svc.h, Scm::ControlStop, &st)) {
        QElapsedTimer t;
        t.start();
        while (st.currentState != Scm::Stopped && t.elapsed() < 10000 && ScmClient::queryServiceStatus(svc.h, &st))
            QThread::msleep(200);
    }
    if (!ScmClient::deleteService(svc.h)) {
        std::fprintf(stderr, "Cannot remove %s: %s\n", m_service.serviceName,
                     qPrintable(errorText(LastError::get())));
        return 1;
    }
    log.write(QStringLiteral("%1 removed").arg(name(m_service)));
    std::printf("%s removed.\n", m_service.serviceName);
    return 0;
}

int RadiusServiceProgram::debug()
{
    ServiceLog log(exe(m_service));
    log.setEcho(true);
    // The console passes the window title it wants; a terminal shows it as its title.
    QString title = qEnvironmentVariable("QRS_WINDOW_TITLE");
    // An unset or empty variable falls back to the service name.
    if (title.isEmpty()) title = name(m_service);
    // The title escape sequence goes only to a terminal, never into redirected output.
    if (::isatty(STDOUT_FILENO)) {
        std::printf("\033]0;%s\007", qPrintable(title));
        std::fflush(stdout);
    }
    RadiusServiceWorker worker(m_service, log);
    QString reason;
    quint32 code = 0;
    if (!worker.start(&reason, &code)) {
        log.write(QStringLiteral("%1: %2").arg(title, reason));
        return 1;
    }
    log.write(QStringLiteral("%1 running in debug mode (pid %2) on UDP port %3 with %4 thread(s); Ctrl+C ends it")
                  .arg(title)
                  .arg(::getpid())
                  .arg(worker.port())
                  .arg(worker.threads()));
    // Ctrl+C quits the loop directly; worker.stop() runs after exec returns.
    onTerminationSignal(&worker, [] { QCoreApplication::quit(); });
    const int rc = QCoreApplication::exec();
    worker.stop();
    log.write(QStringLiteral("%1 debug run ended").arg(title));
    return rc;
}

int RadiusServiceProgram::runAsService()
{
    ServiceLog log(exe(m_service));
    ScmServiceHost host;
    QString error;
    if (!host.connectToManager(&error)) {
        log.write(QStringLiteral("%1: %2").arg(name(m_service), error));
        return 1;
    }
    // Start pending is reported with check point 1 before the worker reads its settings and binds
    // its port.
    host.setState(Scm::StartPending, 1, 3000);
    RadiusServiceWorker worker(m_service, log);
    QString reason;
    quint32 code = 0;
    if (!worker.start(&reason, &code)) {
        log.report(QStringLiteral("%1 cannot start: %2").arg(name(m_service), reason));
        // A failed start reports Stopped with a service-specific exit code that carries the
        // worker's code, such as 10048 for a port in use, and flushes it before returning.
        host.setState(Scm::Stopped, 0, 0, SysErr::ServiceSpecificError, code);
        host.flush();
        return 1;
    }
    host.setState(Scm::Running);
    log.write(QStringLiteral("%1 started on UDP port %2 with %3 thread(s)")
                  .arg(name(m_service))
                  .arg(worker.port())
                  .arg(worker.threads()));

    // Stopping goes through two check points so the waiting console sees progress.
    bool stopping = false;
    // The stopping flag turns a second request, from a stop control and a signal both, into a
    // no-op. Each step waits 50 ms on the event loop so a pending state is sent before the next
    // one. The lambdas capture locals by reference, which holds because exec runs inside this
    // frame.
    auto stopNow = [&] {
        if (stopping) return;
        stopping = true;
        host.setState(Scm::StopPending, 1, 1000);
        QTimer::singleShot(50, &host, [&] {
            worker.stop();
            host.setState(Scm::StopPending, 2, 1000);
            QTimer::singleShot(50, &host, [&] {
                log.write(QStringLiteral("%1 stopped").arg(name(m_service)));
                host.setState(Scm::Stopped);
                host.flush();
                QCoreApplication::quit();
            });
        });
    };
    host.controlHandler = [&](quint32 control) {
        if (control == Scm::ControlStop) stopNow();
    };
    // A lost manager quits at once, skipping the stop-pending steps; the worker.stop() after exec
    // still runs.
    QObject::connect(&host, &ScmServiceHost::managerLost, &host, [&] {
        log.write(QStringLiteral("%1: the service manager went away; stopping").arg(name(m_service)));
        QCoreApplication::quit();
    });
    onTerminationSignal(&host, stopNow);
    QCoreApplication::exec();
    // After a normal stop this second call does nothing, because the first one cleared the
    // worker's socket and work.
    worker.stop();
    return 0;
}
