// qrs-svcmgr: the service manager of one instance. It keeps the service
// database, starts and supervises the service programs, and answers the
// console and qrssc on its local socket.
#include "ScmConnection.h"
#include "ScmSocketPath.h"
#include "SvcMgrServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Self-pipe: the handler writes to end 0, and the event loop reads end 1.
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    // A signal handler may call write but not Qt, so it only queues a byte; shutdown runs later in
    // the event loop. The result is ignored.
    [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &b, 1);
}

void usage()
{
    std::printf(
        "Usage: qrs-svcmgr [--check | --help]\n"
        "Runs the service manager of the instance in the foreground until SIGTERM or SIGINT.\n"
        "  --check  exit 0 when a manager answers on the socket, 1 otherwise\n"
        "Socket: $QRS_SVCMGR_SOCKET; else, for root without $QRS_INSTANCE_DIR,\n"
        "  /run/quillmarsh-radius/svcmgr.sock; else <instance>/svcmgr.sock (instance:\n"
        "  $QRS_INSTANCE_DIR, or ~/.local/share/quillmarsh-radius).\n"
        "Stop a service with: qrssc stop \"RADIUS Authentication\" (or \"RADIUS Accounting\").\n"
        "Stop the manager with SIGTERM (kill -TERM PID); it stops the running services first.\n");
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        usage();
        return 0;
    }
    // --check only tests whether a manager accepts a connection on the socket.
    if (args.contains(QLatin1String("--check"))) {
        ScmConnection c;
        QString error;
        const bool up = c.open(ScmSocketPath::path(), &error);
        if (!up) std::fprintf(stderr, "%s\n", qPrintable(error));
        return up ? 0 : 1;
    }
    if (!args.isEmpty()) {
        usage();
        return 2;
    }

    ::signal(SIGPIPE, SIG_IGN);
    // The pair must exist before any handler can write to it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0) return 1;
    // Zero-initialised: no flags and an empty mask.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);

    SvcMgrServer server;
    QString error;
    bool alreadyRunning = false;
    if (!server.start(&error, &alreadyRunning)) {
        // Another manager holding the lock is not a failure, so the exit code is 0.
        if (alreadyRunning) {
            std::fprintf(stderr, "qrs-svcmgr: %s\n", qPrintable(error));
            return 0;
        }
        SvcMgrServer::log(QStringLiteral("cannot start: ") + error);
        return 1;
    }
    QSocketNotifier notifier(g_signalFds[1], QSocketNotifier::Read);
    // Drains one byte per wakeup. A repeated signal calls shutdown again.
    QObject::connect(&notifier, &QSocketNotifier::activated, &server, [&server] {
        char b;
        [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], &b, 1);
        server.shutdown();
    });
    QObject::connect(&server, &SvcMgrServer::finished, &app, &QCoreApplication::quit);
    // Automatic services start only after the signal wiring exists, so a SIGTERM during their
    // start still reaches shutdown.
    server.startAutomaticServices();
    return app.exec();
}
