#pragma once
// Which programs the manager may run as a service: an executable in the
// program directory (the manager's own), owned by root (or the manager's
// account) and writable by nobody else, in a directory that is just as safe.
// A service's binary path names such a program and its options.
#include <QString>
#include <QStringList>

class ProgramPolicy {
public:
    // The program directory, resolved.
    static QString programDir();
    // True when binaryPathName is acceptable; *program and *options are its
    // parts. False with the reason otherwise.
    static bool check(const QString& binaryPathName, QString* program, QStringList* options, QString* why);
};
