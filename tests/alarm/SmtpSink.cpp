/*
 * Runs the Python SMTP sink as a child process on a port from freeLowPort, with the messages it
 * accepts landing in a temporary folder. start waits for the script to print READY. message polls
 * that folder for numbered .env and .eml files, and the destructor stops the process.
 */
#include "SmtpSink.h"

#include "ScriptedSmtpPeer.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

SmtpSink::SmtpSink() = default;

SmtpSink::~SmtpSink()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        // Asks politely first, then kills after 5 s, so a stuck server cannot hang teardown.
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished(2000);
    }
}

bool SmtpSink::start(QString* error)
{
    m_port = ScriptedSmtpPeer::freeLowPort();
    m_server.setProgram(QStringLiteral("/usr/bin/python3"));
    m_server.setArguments({TestEnv::sourceDir() + QStringLiteral("/tests/alarm/smtp_sink.py"),
                           QString::number(m_port), m_dir.path()});
    m_server.start();
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Reads at most one line per pass, for up to 15 s. A line other than READY is used up and
        // the wait goes on.
        if (m_server.canReadLine() && m_server.readLine().trimmed() == "READY") return true;
        // If the script has exited, waiting stops at once and its output becomes the error.
        if (m_server.state() == QProcess::NotRunning) break;
        m_server.waitForReadyRead(200);
    }
    *error = QString::fromLocal8Bit(m_server.readAllStandardError() + m_server.readAllStandardOutput());
    return false;
}

bool SmtpSink::message(int n, Message* out, int waitMs) const
{
    const QString base = m_dir.path() + QLatin1Char('/') + QString::number(n);
    QDeadlineTimer deadline(waitMs);
    // The .env file is what marks message n as present. processEvents keeps the caller's Qt
    // objects working while this waits.
    while (!QFile::exists(base + QStringLiteral(".env"))) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QFile data(base + QStringLiteral(".eml")), env(base + QStringLiteral(".env"));
    if (!data.open(QIODevice::ReadOnly) || !env.open(QIODevice::ReadOnly)) return false;
    out->data = data.readAll();
    // Each non-empty line of the .env file becomes one envelope entry.
    out->envelope = QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}
