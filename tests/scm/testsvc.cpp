// qrs-testsvc: a service program for the tests, whose stop behaviour is
// chosen on its command line (its binary path):
//   (none)          stops through two check points, like the real services
//   --ignore-stop   answers the stop control and carries on running
//   --stuck-stop    goes to stop pending at check point 1 and stays there
//   --slow-stop     stop pending with a check point that advances every
//                   100 ms and never reaches stopped
//   --exit N        dies with exit status N 200 ms after it runs, unasked
//   --stderr N      writes a line of 5000 characters and N lines holding a
//                   terminal escape to standard error, then exits with 5
// Every run appends "started <args>" to <instance>/qrs-testsvc.log.
#include "InstanceDir.h"
#include "ScmServiceHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    {
        QFile log(InstanceDir::file(QStringLiteral("qrs-testsvc.log")));
        if (log.open(QIODevice::Append))
            log.write(QStringLiteral("started %1 pid %2\n").arg(args.join(QLatin1Char(' '))).arg(::getpid()).toUtf8());
    }
    if (args.value(0) == QLatin1String("--stderr")) {
        std::fprintf(stderr, "%s\n", std::string(5000, 'x').c_str());
        for (int i = 1; i <= args.value(1).toInt(); ++i) std::fprintf(stderr, "noise %d \033[2J\n", i);
        return 5;
    }
    ScmServiceHost host;
    QString error;
    if (!host.connectToManager(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    host.setState(Scm::StartPending, 1, 1000);
    host.setState(Scm::Running);

    if (args.value(0) == QLatin1String("--exit")) {
        const int code = args.value(1).toInt();
        QTimer::singleShot(200, [code] { ::_exit(code); });
    }
    QTimer advance;
    quint32 checkPoint = 1;
    host.controlHandler = [&](quint32 control) {
        if (control != Scm::ControlStop) return;
        const QString mode = args.value(0);
        if (mode == QLatin1String("--ignore-stop")) return;
        host.setState(Scm::StopPending, 1, mode == QLatin1String("--slow-stop") ? 1000 : 500);
        if (mode == QLatin1String("--stuck-stop")) return;
        if (mode == QLatin1String("--slow-stop")) {
            QObject::connect(&advance, &QTimer::timeout, &host,
                             [&] { host.setState(Scm::StopPending, ++checkPoint, 1000); });
            advance.start(100);
            return;
        }
        QTimer::singleShot(50, &host, [&] {
            host.setState(Scm::StopPending, 2, 500);
            QTimer::singleShot(50, &host, [&] {
                host.setState(Scm::Stopped);
                host.flush();
                QCoreApplication::quit();
            });
        });
    };
    QObject::connect(&host, &ScmServiceHost::managerLost, &app, &QCoreApplication::quit);
    return app.exec();
}
