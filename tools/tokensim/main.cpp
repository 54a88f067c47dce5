// tokensim: a token in its reader behind a pseudo-terminal, for trying the
// token initializer without hardware and for its tests. Prints the device
// path to use for the port (map COMn to it), then plays the reader until it
// is stopped. Every event goes to the transcript (--log, else stderr).
#include "ComPortMap.h"
#include "ERegistryError.h"
#include "Registry.h"
#include "TokenReaderSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Written only by the signal handler. The loop reads it once per pass.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// Loops over partial writes and retries on EINTR. An error or a zero-byte write gives false, and
// an empty reply returns true without a call.
bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Token and reader simulator on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Transcript file."), QStringLiteral("file"));
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Also make this link to the device."),
                                     QStringLiteral("path"));
    const QCommandLineOption noCard(QStringLiteral("no-card"), QStringLiteral("No token in the reader."));
    const QCommandLineOption badCheck(QStringLiteral("bad-check"), QStringLiteral("Show a wrong key check value."));
    const QCommandLineOption shortCheck(QStringLiteral("short-check"), QStringLiteral("Show only 5 bytes of it."));
    const QCommandLineOption stall(QStringLiteral("stall"),
                                   QStringLiteral("Never show this prompt: blanks, locked, options, key1, key2, key3, "
                                                  "keycheck, userid, userid-echo, newpin, verify, cardok, pin."),
                                   QStringLiteral("prompt"));
    const QCommandLineOption mapOpt(QStringLiteral("map"),
                                    QStringLiteral("Point COMn of this machine's registry at the simulator."),
                                    QStringLiteral("n"));
    parser.addOptions({logOpt, linkOpt, mapOpt, noCard, badCheck, shortCheck, stall});
    parser.process(app);

    TokenReaderSim::Faults faults;
    faults.noCard = parser.isSet(noCard);
    faults.badCheck = parser.isSet(badCheck);
    faults.shortCheck = parser.isSet(shortCheck);
    faults.stall = parser.value(stall);

    QFile logFile;
    if (parser.isSet(logOpt)) {
        logFile.setFileName(parser.value(logOpt));
        // Unbuffered, so each line reaches the file at once; appending keeps the transcripts of
        // earlier runs.
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
            std::fprintf(stderr, "tokensim: %s: %s\n", qPrintable(logFile.fileName()), qPrintable(logFile.errorString()));
            return 1;
        }
    } else {
        // Without --log the same QFile writes the transcript to stderr.
        logFile.open(stderr, QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered);
    }

    // grantpt and unlockpt must succeed before the device can be opened; O_NOCTTY keeps it from
    // becoming this process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("tokensim: pseudo-terminal");
        return 1;
    }
    const QByteArray slave = ptsname(master);
    // Holding the device open ourselves keeps the master from hanging up
    // while no initializer has it open; raw at once so nothing is echoed.
    const int keep = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keep >= 0) {
        termios t{};
        tcgetattr(keep, &t);
        cfmakeraw(&t);
        tcsetattr(keep, TCSANOW, &t);
    }
    const QString link = parser.value(linkOpt);
    if (!link.isEmpty()) {
        // Whatever is at the link path is removed first so the link can be made; a failure only
        // warns.
        QFile::remove(link);
        if (!QFile::link(QString::fromLocal8Bit(slave), link)) std::fprintf(stderr, "tokensim: cannot make %s\n", qPrintable(link));
    }
    // The registry entry gets the link when there is one, else the device path; if mapping fails,
    // the simulator still runs.
    if (parser.isSet(mapOpt)) {
        const int port = parser.value(mapOpt).toInt();
        try {
            Registry reg;
            ComPortMap::setDevice(reg, port, link.isEmpty() ? QString::fromLocal8Bit(slave) : link);
        } catch (const ERegistryError& e) {
            std::fprintf(stderr, "tokensim: COM%d not mapped: %s\n", port, e.what());
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // The path is flushed at once, so a script reading stdout gets it before the loop starts.
    std::printf("%s\n", slave.constData());
    std::fflush(stdout);

    TokenReaderSim sim(faults);
    sim.Log = [&logFile](const QString& line) { logFile.write((line + QLatin1Char('\n')).toUtf8()); };
    QElapsedTimer clock;
    clock.start();
    while (!g_stop) {
        pollfd p{master, POLLIN, 0};
        // A timeout of -1 waits only for input; otherwise poll wakes in time for the next blanks.
        const int r = ::poll(&p, 1, sim.msToNextTick(clock.elapsed()));
        // EINTR falls through, so tick still runs and the loop then sees g_stop.
        if (r < 0 && errno != EINTR) break;
        // Runs on every pass, input or not; tick returns nothing unless blanks are due.
        if (!writeAll(master, sim.tick(clock.elapsed()))) break;
        if (r <= 0 || !(p.revents & POLLIN)) continue;
        // Read promptly and answer each byte in order, so that no answer is
        // held back to arrive after the initializer's next purge.
        unsigned char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // End of file or a read error other than EINTR ends the loop and goes to cleanup.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (!writeAll(master, sim.feed(buf[i]))) break;
    }
    // The link is removed on the way out; the exit code is 0 however the loop ended.
    if (!link.isEmpty()) QFile::remove(link);
    if (keep >= 0) ::close(keep);
    ::close(master);
    return 0;
}
