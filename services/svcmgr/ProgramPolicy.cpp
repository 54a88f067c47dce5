/*
 * Decides whether a service's binary path names a program the manager may run. check splits the
 * command line and resolves the program through any links. The program must sit directly in the
 * manager's own resolved directory, and safelyOwned must accept both that directory and the file
 * before the executable bit is checked. On success the resolved path and the remaining words come
 * back separately; a refusal sets only *why, prefixed with a sentence naming the directory.
 */
#include "ProgramPolicy.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Owned by root or by the manager's own account, and writable by no one else.
bool safelyOwned(const QString& path, bool wantDir, QString* why)
{
    // stat rather than lstat, so a link is judged by its target; check passes already resolved
    // paths anyway.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    if (wantDir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is not a %2").arg(path, wantDir ? QStringLiteral("directory") : QStringLiteral("file"));
        return false;
    }
    // The manager's effective user also counts as an owner, so a per-user manager accepts its own
    // files.
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 is not owned by root").arg(path);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = QStringLiteral("%1 may be changed by other accounts").arg(path);
        return false;
    }
    return true;
}
}  // namespace

QString ProgramPolicy::programDir()
{
    return QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
}

bool ProgramPolicy::check(const QString& binaryPathName, QString* program, QStringList* options, QString* why)
{
    QStringList parts = QProcess::splitCommand(binaryPathName);
    const QString dir = programDir();
    const QString refusal = QStringLiteral("The program must be an executable in %1: ").arg(dir);
    if (parts.isEmpty() || !QFileInfo(parts.first()).isAbsolute()) {
        *why = refusal + QStringLiteral("\"%1\" is not an absolute path").arg(parts.value(0));
        return false;
    }
    // The resolved file counts, so a link in the directory cannot point elsewhere.
    const QFileInfo info(parts.first());
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) {
        *why = refusal + QStringLiteral("%1 does not exist").arg(parts.first());
        return false;
    }
    // Only the immediate parent is compared, so a program in a subdirectory of the program
    // directory is refused.
    if (QFileInfo(resolved).absolutePath() != dir) {
        *why = refusal + QStringLiteral("%1 lies elsewhere").arg(parts.first());
        return false;
    }
    QString reason;
    if (!safelyOwned(dir, true, &reason) || !safelyOwned(resolved, false, &reason)) {
        *why = refusal + reason;
        return false;
    }
    if (!QFileInfo(resolved).isExecutable()) {
        *why = refusal + QStringLiteral("%1 is not executable").arg(resolved);
        return false;
    }
    *program = resolved;
    parts.removeFirst();
    *options = parts;
    return true;
}
