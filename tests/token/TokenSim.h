#pragma once
// The token and reader simulator (tools/tokensim) as a test peer: started on
// its own pseudo-terminal, with its transcript of what it received.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TokenSim {
public:
    explicit TokenSim(const QStringList& args = {});
    ~TokenSim();

    bool started() const { return !m_device.isEmpty(); }
    QString device() const { return m_device; }
    // The transcript so far, one event a line.
    QStringList transcript() const;
    // Waits (really) until the transcript has a line, for events after a run.
    bool waitForLine(const QString& line, int ms = 3000) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_device;
};
