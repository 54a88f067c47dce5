// Alarm benchmark, printed as raw figures and as
//
//   RATIO alarm_test_mail      the test mail (TSMTP, as the settings window
//                              sends it) to Debian's aiosmtpd on loopback,
//                              against 1 s (goal: at most 1)
//   RATIO blockip_open         the authentication service settings window
//                              created and loaded, against 300 ms (goal: at
//                              most 1); it reads no user data, so the size of
//                              the user table does not enter
//   RATIO tap_exchange_300     our paging library's TAP exchange (CONNECT to
//                              the log-off answer) with a simulated terminal
//                              pacing the line at 300 baud, against the time
//                              its bytes need at 30 characters a second
//                              (goal: at most 1.2)
//
// Usage: alarm_bench [--rounds N]; it uses a temporary instance directory
// (registry and blocked list) and needs /usr/bin/python3 with aiosmtpd.
#include "Dialogs.h"
#include "ModemSimulator.h"
#include "Registry.h"
#include "ComPortMap.h"
#include "TPagingLibrary.h"
#include "TBlockIPForm.h"
#include "TSMTP.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {
// Boxes answered at once: a missing service manager must not block the run.
class SilentDialogs : public Dialogs {
public:
    int messageBox(QWidget*, const QString&, const QString&, Icon, Buttons) override { return Ok; }
    bool inputQuery(QWidget*, const QString&, const QString&, QString&, bool) override { return false; }
};

double timeMs(int rounds, const std::function<void()>& f)
{
    f();  // warm-up
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) f();
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir instance;
    qputenv("QRS_INSTANCE_DIR", instance.path().toLocal8Bit());
    QApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds")) rounds = args[i + 1].toInt();
    SilentDialogs dialogs;
    Dialogs::setInstance(&dialogs);

    const quint16 port = freePort();
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-c"),
                  QStringLiteral("aiosmtpd.handlers.Sink"), QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port)});
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        up = probe.waitForConnected(100);
        if (!up) QThread::msleep(100);
    }
    if (!up) {
        std::fprintf(stderr, "alarm_bench: aiosmtpd did not start: %s\n", server.readAllStandardError().constData());
        return 1;
    }

    TSMTP mail;
    mail.Server = QStringLiteral("127.0.0.1");
    mail.ServiceName = QStringLiteral("qrs-bench-unlisted-smtp");
    mail.DefaultPort = port;
    mail.TimeOut = 30;
    mail.From = mail.Recipient = QStringLiteral("admin@example.org");
    mail.Subject = QStringLiteral("ALERT, RADIUS SERVER DOWN!");
    mail.Body = QStringList{QStringLiteral("Test Message, should see this in the body of the message."), QString(),
                            QString(), QStringLiteral("--"), QStringLiteral("Bench"), QStringLiteral("Quillmarsh"),
                            QStringLiteral("admin@example.org")};
    bool failed = false;
    const double send = timeMs(rounds, [&] {
        try {
            mail.SendMail();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "alarm_bench: %s\n", e.what());
            failed = true;
        }
    });
    server.terminate();
    server.waitForFinished(5000);
    if (failed) return 1;
    std::printf("test mail to a local SMTP server: %.3f ms\n", send);
    std::printf("RATIO alarm_test_mail %.3f\n", send / 1000.0);

    const double open = timeMs(rounds, [] { TBlockIPForm form(nullptr); });
    std::printf("settings window open: %.3f ms\n", open);
    std::printf("RATIO blockip_open %.3f\n", open / 300.0);

    constexpr int CharsPerSecond = 30;  // 300 baud, 10 bits a character
    ModemSimulator modem;
    modem.charsPerSecond = CharsPerSecond;
    Registry reg;
    ComPortMap::setDevice(reg, 1, QString::fromStdString(modem.slavePath()));
    TPagingLibrary::Page page;
    page.commPort = QStringLiteral("COM1");
    page.baudRate = QStringLiteral("300");
    page.serviceNumber = QStringLiteral("5550100");
    page.pagerNumber = QStringLiteral("4711");
    const TPagingLibrary::Result r = TPagingLibrary::Send(TPagingLibrary::DefaultPath(), page);
    if (r.outcome != TPagingLibrary::Outcome::Sent) {
        std::fprintf(stderr, "alarm_bench: %s\n", qPrintable(TPagingLibrary::MessageText(r)));
        return 1;
    }
    const ModemSimulator::Record rec = modem.record();
    const double took = double(rec.exchangeEndMs - rec.exchangeStartMs);
    const double line = rec.exchangeBytes * 1000.0 / CharsPerSecond;
    std::printf("TAP exchange at 300 baud: %d bytes, %.0f ms; the line needs %.0f ms\n", rec.exchangeBytes, took, line);
    std::printf("RATIO tap_exchange_300 %.3f\n", took / line);
    return 0;
}
