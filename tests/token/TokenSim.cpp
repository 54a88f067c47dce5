/*
 * Starts the tokensim program from QRS_BIN_DIR with its transcript in a temporary folder that
 * lives as long as the object. The first line it prints within ten seconds is taken as the device
 * path, and an empty path leaves started() false. transcript() rereads the whole file on each
 * call, and waitForLine polls it every 20 ms.
 */
#include "TokenSim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

TokenSim::TokenSim(const QStringList& args)
{
    const QString bin = qEnvironmentVariable("QRS_BIN_DIR") + QStringLiteral("/tokensim");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(bin, QStringList{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("transcript"))} + args);
    if (!m_process.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    while (!m_process.canReadLine() && t.elapsed() < 10000) m_process.waitForReadyRead(100);
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

TokenSim::~TokenSim()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) m_process.kill();
}

QStringList TokenSim::transcript() const
{
    QFile f(m_dir.filePath(QStringLiteral("transcript")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TokenSim::waitForLine(const QString& line, int ms) const
{
    QElapsedTimer t;
    t.start();
    // The do-while checks the transcript once even when ms is zero or negative.
    do {
        if (transcript().contains(line)) return true;
        QThread::msleep(20);
    } while (t.elapsed() < ms);
    return false;
}
