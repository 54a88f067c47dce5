#pragma once
// A service program's log file in the instance directory (<instance>/<program>.log):
// one time-stamped line per event, so an administrator can read why a service
// stopped. In debug mode every line is echoed to the terminal as well. A line
// the file cannot take goes to standard error, which the manager logs.
#include <QString>

class ServiceLog {
public:
    explicit ServiceLog(const QString& programName);
    QString file() const { return m_file; }
    void setEcho(bool echo) { m_echo = echo; }
    bool echo() const { return m_echo; }  // true in a debug run
    // False when the file could not take the line (it went to standard error).
    bool write(const QString& line) const;
    // A line the administrator looks for in the manager's log as well (why a
    // start failed): to the file and to standard error, which the manager logs.
    void report(const QString& line) const;

private:
    QString m_file;
    bool m_echo = false;
};
