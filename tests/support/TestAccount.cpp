/*
 * Creates system accounts named qrs-<role>-<pid> for tests that need a real user, and only when
 * running as root. Each account is registered before creation and removed by userdel when the
 * program ends. The first creation in a process also sweeps away accounts whose pid no longer
 * names a running process. useradd and userdel are spawned directly and waited for, with no help
 * from Qt.
 */
#include "TestAccount.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// Without Qt: the last removal runs after the application object is gone.
int runTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so callers pass full paths. A failure to spawn, or any end
    // other than a normal exit, returns -1.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A wait interrupted by a signal is retried; any other waitpid error returns -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void removeAccount(const std::string& name) { runTool({"/usr/sbin/userdel", name}); }

// Removes, when the program ends, what it created; never in a forked child.
struct Created {
    // The owner pid is recorded at construction. A forked child that runs exit handlers sees a
    // different pid and removes nothing.
    const pid_t owner = ::getpid();
    std::vector<std::string> names;
    ~Created()
    {
        if (::getpid() != owner) return;
        for (const std::string& n : names) removeAccount(n);
    }
};

Created& created()
{
    // This object is built on first use and destroyed at program exit, which is when the recorded
    // accounts are removed.
    static Created c;
    return c;
}

// Accounts of test programs that are no longer running (killed by a time-out).
void removeLeftovers()
{
    static const QRegularExpression pattern(QStringLiteral("^qrs-[a-z]+-([0-9]+)$"));
    std::vector<std::string> stale;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        const QRegularExpressionMatch m = pattern.match(QString::fromLocal8Bit(pw->pw_name));
        if (!m.hasMatch()) continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        // Signal 0 only probes for the process. Only ESRCH counts as gone, so an account whose pid
        // exists but cannot be signalled is kept.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) stale.emplace_back(pw->pw_name);
    }
    ::endpwent();
    for (const std::string& n : stale) removeAccount(n);
}
}  // namespace

QString TestAccount::nameFor(const QString& role)
{
    return QStringLiteral("qrs-%1-%2").arg(role).arg(qint64(::getpid()));
}

QString TestAccount::get(const QString& role, QString* reason, const QString& home)
{
    const QString name = nameFor(role);
    if (::geteuid() != 0) {
        *reason = QStringLiteral("only root can create the account %1").arg(name);
        return QString();
    }
    // The lock makes the existence check and the creation one step across threads.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const std::string n = name.toStdString();
    // A second call for the same role in the same process gets the existing account back.
    if (::getpwnam(n.c_str())) return name;
    static std::once_flag swept;
    std::call_once(swept, removeLeftovers);
    // Registered before it exists, so that a half-made account goes too.
    created().names.push_back(n);
    const std::string homeDir = home.isEmpty() ? std::string("/nonexistent") : QFile::encodeName(home).toStdString();
    std::vector<std::string> add{"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", homeDir,
                                 "--shell", "/usr/sbin/nologin"};
    if (::getgrnam(ClientsGroup)) add.insert(add.end(), {"--groups", ClientsGroup});
    add.push_back(n);
    // The exit code is not checked. Success is judged by whether the account exists afterwards.
    runTool(add);
    const passwd* pw = ::getpwnam(n.c_str());
    if (!pw) {
        *reason = QStringLiteral("cannot create the account %1").arg(name);
        return QString();
    }
    // mkdir fails if the folder already exists, and that also gives an empty name with a reason.
    if (!home.isEmpty()
        && (::mkdir(homeDir.c_str(), 0700) != 0 || ::chown(homeDir.c_str(), pw->pw_uid, pw->pw_gid) != 0)) {
        *reason = QStringLiteral("cannot make the home folder %1 of %2").arg(home, name);
        return QString();
    }
    return name;
}
