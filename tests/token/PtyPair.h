#pragma once
// A pseudo-terminal for the serial port tests: the test holds the master (the
// far end of the line), the port under test opens the slave path.
#include <QByteArray>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slave; }
    int master() const { return m_master; }
    void send(const QByteArray& bytes);
    // What reached the master within waitMs (real time).
    QByteArray receive(int waitMs = 500);

private:
    int m_master = -1;
    QString m_slave;
};
