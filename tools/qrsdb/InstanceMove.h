#pragma once
// Moves the instance's RADIUS database to another data source (PostgreSQL in
// the usual case): registers the data source unless one is named, installs the
// tables, copies every table, and only then points the console's and the
// services' ODBC settings at it and restarts the running services. Any
// failure before the switch leaves the settings exactly as they were.
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

class InstanceMove {
public:
    struct Target {
        QString dsn;                              // data source to use (made when keys are given)
        QList<QPair<QString, QString>> dsnKeys;   // empty: the administrator made it
        QString user;
        QString password;
    };
    struct Options {
        bool merge = false;
        bool dryRun = false;
        bool restartServices = true;
    };

    InstanceMove(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    // Exit status: 0 moved (or dry run), 1 failed or refused, nothing switched.
    int run(const Target& target, const Options& options);

private:
    bool switchSettings(const Target& target);

    QTextStream& out_;
    QTextStream& err_;
};
