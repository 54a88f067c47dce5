/*
 * Runs the service manager's request side: start() takes the socket lock, loads the database and
 * marks every entry stopped, and then each accepted connection is bound by its first request to
 * the manager, to one service or to a running service program. Client requests queue per
 * connection and are answered one at a time through handle(), which checks the rights the handle
 * was opened with before acting on a ServiceEntry. Each started program is tracked in m_runs under
 * the lower-cased service name until its runner ends; its status reports flow through setStatus()
 * into the database. shutdown() stops or terminates every run, and finished is emitted once m_runs
 * is empty.
 */
#include "SvcMgrServer.h"

#include "AccessPolicy.h"
#include "InstanceDir.h"
#include "LogText.h"
#include "ProgramPolicy.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"
#include "SecurityDescriptor.h"
#include "ServiceRunner.h"
#include "SvcMgrConnection.h"
#include "SvcMgrListener.h"
#include "SystemMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AccessRights;

namespace {
// How long services get to stop when the manager itself stops.
constexpr int ShutdownGraceMs = 10000;

QString key(const QString& name) { return name.toLower(); }

// Root, or the manager's own account when it runs unprivileged.
bool isAdministrator(const SvcMgrConnection* c)
{
    // True when the caller's uid and gid map to the administrators identifier.
    return AccessPolicy::identifiersOf(c->uid(), c->gid()).contains(Sid::administrators());
}

bool validServiceName(const QString& name)
{
    // Rejects empty names, names over 256 characters, either slash, and any character that
    // LogText::printable would change. For example, "a/b" and a name holding a line break both
    // fail.
    return !name.isEmpty() && name.size() <= 256 && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && LogText::printable(name) == name;
}

// Display names are shown by every client (qrssc, the console): no line
// breaks or terminal escapes.
bool validDisplayName(const QString& name)
{
    // Same as a service name but slashes are allowed.
    return !name.isEmpty() && name.size() <= 256 && LogText::printable(name) == name;
}
}  // namespace

// Only names the database file; nothing is read until start().
SvcMgrServer::SvcMgrServer(QObject* parent)
    : QObject(parent), m_db(InstanceDir::file(QStringLiteral("services.json")))
{
}

SvcMgrServer::~SvcMgrServer()
{
    // A runner going kills its program; what it then reports is no longer heard.
    for (auto& [k, run] : m_runs) run.runner->disconnect(this);
    // The runners go here with their connections already cut, so onRunnerEnded is never reached
    // for them.
    m_runs.clear();
    m_ended.clear();
}

// Best effort: failures to open or write the log file are dropped, while stderr still gets the
// line.
void SvcMgrServer::log(const QString& line)
{
    // Names and paths in a line may come from any caller: escaped and cut, so
    // one line stays one line and a caller cannot fill the disk.
    const QString stamped = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ')
                            + LogText::printable(line, MaxLogLineChars);
    std::fprintf(stderr, "%s\n", qPrintable(stamped));
    const QByteArray file = QFile::encodeName(InstanceDir::file(QStringLiteral("svcmgr.log")));
    struct stat st;
    // Rotation happens before this line is written: a log over MaxLogBytes becomes the ".1" file,
    // replacing any earlier one. A symlink or other non-regular file at the path is never renamed.
    if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > MaxLogBytes)
        ::rename(file.constData(), (file + ".1").constData());  // one older log is kept
    // O_NOFOLLOW keeps a link planted at the log path from redirecting the write.
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);  // also a log an older manager made readable to all
    const QByteArray bytes = stamped.toUtf8() + '\n';
    [[maybe_unused]] ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

// The lock is taken before the database is loaded, so a second manager fails with *alreadyRunning
// without touching services.json.
bool SvcMgrServer::start(QString* error, bool* alreadyRunning)
{
    *alreadyRunning = false;
    if (!InstanceDir::ensure(error)) return false;
    m_listener = new SvcMgrListener(this);
    if (!m_listener->listen(ScmSocketPath::path(), ScmSocketPath::lockPath(), error, alreadyRunning)) return false;
    // Room for the database, the log and the services' channels beside the clients.
    rlimit lim{};
    // Leaves 24 descriptors for the manager's own use and keeps the result between 4 and
    // MaxConnections. A soft limit of 1024 gives 1000 before the cap; a limit of 20 gives 4. An
    // unlimited limit keeps the default.
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        m_maxConnections = int(qBound<rlim_t>(4, lim.rlim_cur > 24 ? lim.rlim_cur - 24 : 4, MaxConnections));

    if (!m_db.load(error)) return false;
    bool changed = false;
    // A database without manager security gets the default one, written back with the save below.
    if (m_db.managerSecurity.isEmpty()) {
        m_db.managerSecurity = AccessPolicy::defaultManagerSecurity();
        changed = true;
    }
    // No program survives its manager: whatever ran before is stopped now.
    for (ServiceEntry* e : m_db.all()) {
        // Entries deleted while their program was running are dropped now, since that program is
        // gone.
        if (e->markedForDelete) {
            m_db.remove(e->name);
            changed = true;
            continue;
        }
        // Only the state and the progress fields are reset; the exit codes from the last run stay
        // readable.
        if (e->status.currentState != Scm::Stopped) {
            Scm::ServiceStatus s = e->status;
            s.currentState = Scm::Stopped;
            s.controlsAccepted = s.checkPoint = s.waitHint = 0;
            e->status = s;
            changed = true;
        }
    }
    if (changed && !m_db.save(error)) return false;

    // Connected only after the database is ready; the notifier fires from the event loop, so no
    // connection is accepted while start() runs.
    connect(m_listener, &SvcMgrListener::accepted, this, &SvcMgrServer::onNewConnection);
    log(QStringLiteral("service manager listening on %1, database %2").arg(ScmSocketPath::path(), m_db.file()));
    return true;
}

// Only AutoStart entries that are currently Stopped are started. Failures are logged, since no
// client waits for them.
void SvcMgrServer::startAutomaticServices()
{
    for (ServiceEntry* e : m_db.all()) {
        if (e->startType != Scm::AutoStart || e->status.currentState != Scm::Stopped) continue;
        const QString name = e->name;
        startService(*e, {}, [name](quint32 err) {
            if (err)
                log(QStringLiteral("automatic start of %1 failed: %2 (error %3)")
                        .arg(name, SystemMessages::trimmedText(err))
                        .arg(err));
        });
    }
}

// Errors go to the log only; callers reply as if the change was stored.
void SvcMgrServer::save()
{
    QString error;
    if (!m_db.save(&error)) log(error);
}

void SvcMgrServer::onNewConnection(int fd)
{
    auto* c = new SvcMgrConnection(fd, this);
    // A peer whose credentials could not be read, or any peer during shutdown, is dropped before
    // it is counted.
    if (!c->hasCredentials() || m_shuttingDown) {
        c->deleteLater();
        return;
    }
    // Caps in all and per account (root's own tools excepted), so no account
    // can take the manager's descriptors or memory from the others.
    for (const auto& [k, run] : m_runs)
        if (run.runner->isOwnProcess(c->pid())) c->fromProgramOf = k;
    // Connections are compared by uid and by the service program they came from, so a service's
    // own program has a separate allowance from ordinary clients of the same account. A connection
    // from a runner's process takes the name of the last matching run.
    const auto alikeTo = [c](const QPointer<SvcMgrConnection>& o) {
        return o && o->uid() == c->uid() && o->fromProgramOf == c->fromProgramOf;
    };
    const int alike = int(std::count_if(m_connections.cbegin(), m_connections.cend(), alikeTo));
    const int cap = c->fromProgramOf.isEmpty() ? MaxConnectionsPerAccount : MaxConnectionsPerProgram;
    // uid 0 is exempt from the per-account cap but not from the total.
    if (m_connections.size() >= m_maxConnections || (c->uid() != 0 && alike >= cap)) {
        // Only the first refusal in a series is logged; an accepted connection resets the count,
        // so a flood writes one line.
        if (!m_refusedConnections++)
            log(QStringLiteral("refused a connection from uid %1: too many connections").arg(c->uid()));
        c->deleteLater();
        return;
    }
    m_refusedConnections = 0;
    m_connections << c;
    connect(c, &SvcMgrConnection::message, this, [this, c](const QJsonObject& m) { onMessage(c, m); });
    // Removal from the list comes before deleteLater, so counts in later onNewConnection calls no
    // longer include it.
    connect(c, &SvcMgrConnection::closed, this, [this, c] {
        m_connections.removeAll(c);
        c->deleteLater();
    });
}

void SvcMgrServer::onMessage(SvcMgrConnection* c, const QJsonObject& msg)
{
    // Program channel messages skip the queue: status reports must be applied in arrival order,
    // even while a client request is waiting on the program.
    if (c->kind == SvcMgrConnection::ServiceProgram) {
        programStatus(c, msg);
        return;
    }
    // Register is answered at once instead of being queued, and only from an unbound connection.
    if (c->kind == SvcMgrConnection::Unbound && msg.value(QStringLiteral("op")).toString() == ScmOp::Register) {
        signOn(c, msg);
        return;
    }
    c->queued << msg;
    processNext(c);
}

// One request per connection is in flight; busy stays set until the reply callback runs, which may
// be much later when the request waits on a service program.
void SvcMgrServer::processNext(SvcMgrConnection* c)
{
    if (c->busy || c->queued.isEmpty()) return;
    c->busy = true;
    const QJsonObject msg = c->queued.takeFirst();
    // The reply can arrive after the client has gone away, such as a control answered by the
    // program, so the connection is reached only through a QPointer.
    QPointer<SvcMgrConnection> guard(c);
    handle(c, msg, [this, guard](const QJsonObject& reply) {
        if (!guard) return;
        guard->send(reply);
        guard->busy = false;
        // Sending may have paused reading when MaxQueued was hit or replies piled up; resume lets
        // it read again now a slot is free.
        guard->resume();
        // Later requests wait for the event loop, so a long chain never nests deeply.
        QTimer::singleShot(0, guard.data(), [this, guard] {
            if (guard) processNext(guard);
        });
    });
}

void SvcMgrServer::handle(SvcMgrConnection* c, const QJsonObject& msg, Reply reply)
{
    const QString op = msg.value(QStringLiteral("op")).toString();
    // An unbound connection may only open a handle; anything else gets InvalidHandle and the
    // connection stays unbound.
    if (c->kind == SvcMgrConnection::Unbound) {
        if (op == ScmOp::OpenManager) return openManager(c, msg, reply);
        if (op == ScmOp::OpenService) return openService(c, msg, reply);
        return reply(ScmMessage::failure(SysErr::InvalidHandle));
    }
    if (c->kind == SvcMgrConnection::Manager) {
        if (op == ScmOp::CreateService) return createService(c, msg, reply);
        return reply(ScmMessage::failure(SysErr::InvalidHandle));
    }
    // A handle acts on the service it was opened on, never on a later one of the same name.
    ServiceEntry* e = m_db.find(c->serviceName);
    // The id check catches a service deleted and created again under the same name: a handle
    // opened on the old entry finds a different id and gets ServiceMarkedForDelete.
    if (!e || e->id != c->serviceId) return reply(ScmMessage::failure(SysErr::ServiceMarkedForDelete));
    // The rights each request needs, checked against what the handle was opened with.
    const auto needs = [&](quint32 rights) {
        if ((c->granted & rights) == rights) return true;
        reply(ScmMessage::failure(SysErr::AccessDenied));
        return false;
    };
    if (op == ScmOp::QueryStatus) {
        if (needs(ServiceQueryStatus)) queryStatus(*e, reply);
    } else if (op == ScmOp::Control) {
        control(c, *e, msg, reply);
    } else if (op == ScmOp::Start) {
        if (!needs(ServiceStart)) return;
        QStringList args;
        for (const QJsonValue& a : msg.value(QStringLiteral("args")).toArray()) args << a.toString();
        // The start right starts the service, nothing more: only an administrator
        // passes arguments, and never ones that make the program install, remove
        // or debug itself.
        if (!args.isEmpty() && !isAdministrator(c))
            return reply(ScmMessage::failure(SysErr::AccessDenied,
                                             QStringLiteral("Only an administrator may pass start arguments")));
        // Leading dashes and slashes are stripped before the comparison, so "--Remove", "/debug"
        // and "-INSTALL" are all refused.
        for (const QString& a : args) {
            // "--remove" is "-remove" to the program's own option parsing.
            QString bare = a;
            while (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('/'))) bare.remove(0, 1);
            if (bare.compare(QLatin1String("install"), Qt::CaseInsensitive) == 0
                || bare.compare(QLatin1String("remove"), Qt::CaseInsensitive) == 0
                || bare.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
                return reply(ScmMessage::failure(SysErr::InvalidParameter,
                                                 QStringLiteral("A service takes no %1 argument").arg(a)));
        }
        // done is called once: either now on failure, or when the program signs on or ends.
        startService(*e, args, [reply](quint32 err) {
            reply(err ? ScmMessage::failure(err) : ScmMessage::ok());
        });
    } else if (op == ScmOp::QueryConfig) {
        if (needs(ServiceQueryConfig)) reply(ScmMessage::ok({{QStringLiteral("config"), e->configJson()}}));
    } else if (op == ScmOp::ChangeConfig) {
        if (needs(ServiceChangeConfig)) changeConfig(c, *e, msg, reply);
    } else if (op == ScmOp::QuerySecurity) {
        if (needs(ReadControl)) querySecurity(*e, msg, reply);
    } else if (op == ScmOp::SetSecurity) {
        setSecurity(c, *e, msg, reply);
    } else if (op == ScmOp::DeleteService) {
        if (needs(Delete)) deleteService(c, *e, reply);
    } else {
        reply(ScmMessage::failure(SysErr::InvalidFunction));
    }
}

// The connect right is always added to what is asked for, so a request for no rights still needs
// that right to succeed.
void SvcMgrServer::openManager(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply)
{
    quint32 desired = ScmMessage::u32(msg, QStringLiteral("access"));
    desired |= Scm::ManagerConnect;  // every manager handle may connect
    quint32 granted = 0;
    const quint32 err = AccessPolicy::checkManager(m_db.managerSecurity, AccessPolicy::identifiersOf(c->uid(), c->gid()),
                                                   desired, &granted);
    // On failure the connection stays unbound and may try again.
    if (err) return reply(ScmMessage::failure(err));
    c->kind = SvcMgrConnection::Manager;
    c->granted = granted;
    reply(ScmMessage::ok());
}

// The handle binds both the name and the entry's id; handle() uses the id to notice later
// replacement.
void SvcMgrServer::openService(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply)
{
    const QString name = msg.value(QStringLiteral("name")).toString();
    if (!validServiceName(name)) return reply(ScmMessage::failure(SysErr::InvalidParameter));
    ServiceEntry* e = m_db.find(name);
    if (!e) return reply(ScmMessage::failure(SysErr::ServiceDoesNotExist));
    // A service awaiting deletion can no longer be opened, though handles already open still reach
    // it.
    if (e->markedForDelete) return reply(ScmMessage::failure(SysErr::ServiceMarkedForDelete));
    quint32 granted = 0;
    const quint32 err = AccessPolicy::checkService(e->security, AccessPolicy::identifiersOf(c->uid(), c->gid()),
                                                   ScmMessage::u32(msg, QStringLiteral("access")), &granted);
    // Refusals are logged with the requested mask in hex, such as "uid 1000 refused access 0x10 to
    // foo".
    if (err) {
        log(QStringLiteral("uid %1 refused access 0x%2 to %3")
                .arg(c->uid())
                .arg(ScmMessage::u32(msg, QStringLiteral("access")), 0, 16)
                .arg(e->name));
        return reply(ScmMessage::failure(err));
    }
    c->kind = SvcMgrConnection::Service;
    c->serviceName = e->name;
    c->serviceId = e->id;
    c->granted = granted;
    reply(ScmMessage::ok());
}

// Needs the create right on the manager handle; other manager rights are not consulted.
void SvcMgrServer::createService(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply)
{
    if (!(c->granted & Scm::ManagerCreateService)) return reply(ScmMessage::failure(SysErr::AccessDenied));
    ServiceEntry e;
    e.name = msg.value(QStringLiteral("name")).toString();
    e.displayName = msg.value(QStringLiteral("displayName")).toString();
    // An empty display name falls back to the service name, which then must also pass the
    // display-name check.
    if (e.displayName.isEmpty()) e.displayName = e.name;
    e.binaryPathName = msg.value(QStringLiteral("binaryPathName")).toString();
    e.serviceType = ScmMessage::u32(msg, QStringLiteral("serviceType"));
    e.startType = ScmMessage::u32(msg, QStringLiteral("startType"));
    e.errorControl = ScmMessage::u32(msg, QStringLiteral("errorControl"), Scm::ErrorNormal);
    if (!validServiceName(e.name) || !validDisplayName(e.displayName))
        return reply(ScmMessage::failure(SysErr::InvalidParameter));
    // Only own-process services are accepted; the start type must lie from AutoStart to Disabled
    // and the error control from 0 to 3.
    if (e.binaryPathName.trimmed().isEmpty() || e.serviceType != Scm::ServiceWin32OwnProcess
        || e.startType < Scm::AutoStart || e.startType > Scm::Disabled || e.errorControl > 3)
        return reply(ScmMessage::failure(SysErr::InvalidParameter));
    QString program, why;
    QStringList options;
    // The resolved program and options are discarded here; startService checks the path again at
    // each start.
    if (!ProgramPolicy::check(e.binaryPathName, &program, &options, &why))
        return reply(ScmMessage::failure(SysErr::InvalidParameter, why));
    // A name still held by an entry awaiting deletion reports that state rather than
    // ServiceExists.
    if (ServiceEntry* old = m_db.find(e.name))
        return reply(ScmMessage::failure(old->markedForDelete ? SysErr::ServiceMarkedForDelete : SysErr::ServiceExists));
    if (m_db.findByDisplayName(e.displayName)) return reply(ScmMessage::failure(SysErr::DuplicateServiceName));
    // The new entry starts with the default service security, not security from the caller.
    e.status.serviceType = e.serviceType;
    e.security = AccessPolicy::defaultServiceSecurity();
    m_db.add(e);
    save();
    log(QStringLiteral("uid %1 created service %2 (%3)").arg(c->uid()).arg(e.name, e.binaryPathName));
    reply(ScmMessage::ok());
}

// Handles still open on the service fail their next request once the entry is gone or marked.
void SvcMgrServer::deleteService(SvcMgrConnection* c, ServiceEntry& e, const Reply& reply)
{
    if (e.markedForDelete) return reply(ScmMessage::failure(SysErr::ServiceMarkedForDelete));
    log(QStringLiteral("uid %1 deleted service %2").arg(c->uid()).arg(e.name));
    // A service with a run is only marked; onRunnerEnded removes it when its program ends.
    if (m_runs.count(key(e.name))) {
        // A running service goes once it has stopped.
        e.markedForDelete = true;
        save();
    } else {
        m_db.remove(e.name);
        save();
    }
    reply(ScmMessage::ok());
}

void SvcMgrServer::queryStatus(ServiceEntry& e, const Reply& reply)
{
    reply(ScmMessage::ok({{QStringLiteral("status"), ScmMessage::fromStatus(e.status)}}));
}

void SvcMgrServer::control(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply)
{
    const quint32 code = ScmMessage::u32(msg, QStringLiteral("control"));
    quint32 right = 0;
    // Each control code maps to one right: stop, pause/continue, interrogate, or user-defined for
    // 128 to 255. Any other code is InvalidParameter before rights are checked.
    switch (code) {
    case Scm::ControlStop: right = ServiceStop; break;
    case Scm::ControlPause:
    case Scm::ControlContinue: right = ServicePauseContinue; break;
    case Scm::ControlInterrogate: right = ServiceInterrogate; break;
    default:
        if (code >= 128 && code <= 255) right = ServiceUserDefinedControl;
        else return reply(ScmMessage::failure(SysErr::InvalidParameter));
    }
    if ((c->granted & right) != right) return reply(ScmMessage::failure(SysErr::AccessDenied));

    const QString k = key(e.name);
    // Every refusal below carries the current status, so the caller sees why it was refused.
    const auto withStatus = [&e](quint32 err) {
        QJsonObject r = err ? ScmMessage::failure(err) : ScmMessage::ok();
        r.insert(QStringLiteral("status"), ScmMessage::fromStatus(e.status));
        return r;
    };
    if (!m_runs.count(k) || e.status.currentState == Scm::Stopped)
        return reply(withStatus(SysErr::ServiceNotActive));
    Run& run = m_runs[k];
    const quint32 state = e.status.currentState;
    // Controls need a signed-on program; none are sent during StartPending, and during StopPending
    // only interrogate passes.
    if (!run.runner->signedOn() || state == Scm::StartPending
        || (state == Scm::StopPending && code != Scm::ControlInterrogate))
        return reply(withStatus(SysErr::ServiceCannotAcceptControl));
    if (code == Scm::ControlStop && !(e.status.controlsAccepted & Scm::AcceptStop))
        return reply(withStatus(SysErr::InvalidServiceControl));
    // Only stop and interrogate go on to the program; pause, continue and user-defined codes are
    // answered here once their right has been checked.
    if ((code == Scm::ControlPause || code == Scm::ControlContinue) || code >= 128)
        return reply(withStatus(SysErr::InvalidServiceControl));
    if (code == Scm::ControlStop) log(QStringLiteral("uid %1 stops %2").arg(c->uid()).arg(e.name));

    const QString name = e.name;
    // The entry is looked up again by name in the callback, since it may have been removed before
    // the program answers.
    run.runner->sendControl(code, [this, name, reply](quint32 err, const Scm::ServiceStatus&) {
        ServiceEntry* entry = m_db.find(name);
        QJsonObject r = err ? ScmMessage::failure(err) : ScmMessage::ok();
        if (entry) r.insert(QStringLiteral("status"), ScmMessage::fromStatus(entry->status));
        reply(r);
    });
}

void SvcMgrServer::changeConfig(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply)
{
    // NoChange marks a numeric field left as it is; each given value is range-checked like in
    // createService.
    const quint32 type = ScmMessage::u32(msg, QStringLiteral("serviceType"), Scm::NoChange);
    const quint32 start = ScmMessage::u32(msg, QStringLiteral("startType"), Scm::NoChange);
    const quint32 errCtl = ScmMessage::u32(msg, QStringLiteral("errorControl"), Scm::NoChange);
    if ((type != Scm::NoChange && type != Scm::ServiceWin32OwnProcess)
        || (start != Scm::NoChange && (start < Scm::AutoStart || start > Scm::Disabled))
        || (errCtl != Scm::NoChange && errCtl > 3))
        return reply(ScmMessage::failure(SysErr::InvalidParameter));
    if (e.markedForDelete) return reply(ScmMessage::failure(SysErr::ServiceMarkedForDelete));
    const auto text = [&msg](const char* k) { return msg.value(QLatin1String(k)); };
    // A program path sent as blank text is refused; leaving the field out keeps the current path.
    if (text("binaryPathName").isString() && text("binaryPathName").toString().trimmed().isEmpty())
        return reply(ScmMessage::failure(SysErr::InvalidParameter));
    // What runs, and as whom, is an administrator's choice alone; the change
    // right otherwise reaches the start type and the display name.
    if (!isAdministrator(c)) {
        // A field counts as changed only if it is sent and differs. A non-administrator may resend
        // the current program path and still pass, and may change only the start type and the
        // display name.
        const auto changes = [&](const char* k, const QString& now) {
            return text(k).isString() && text(k).toString() != now;
        };
        QStringList deps;
        for (const QJsonValue& d : text("dependencies").toArray()) deps << d.toString();
        if (changes("binaryPathName", e.binaryPathName) || changes("serviceStartName", e.serviceStartName)
            || changes("loadOrderGroup", e.loadOrderGroup) || (text("dependencies").isArray() && deps != e.dependencies)
            || (type != Scm::NoChange && type != e.serviceType) || (errCtl != Scm::NoChange && errCtl != e.errorControl))
            return reply(ScmMessage::failure(
                SysErr::AccessDenied,
                QStringLiteral("Only an administrator may change the program or the account of a service")));
    }
    // The new program is checked against ProgramPolicy before anything is stored.
    if (text("binaryPathName").isString()) {
        QString program, why;
        QStringList options;
        if (!ProgramPolicy::check(text("binaryPathName").toString(), &program, &options, &why))
            return reply(ScmMessage::failure(SysErr::InvalidParameter, why));
    }
    if (text("displayName").isString()) {
        const QString d = text("displayName").toString();
        // Finding the entry itself under the display name is not a duplicate, so resending the
        // current display name passes.
        ServiceEntry* other = m_db.findByDisplayName(d);
        if (!validDisplayName(d)) return reply(ScmMessage::failure(SysErr::InvalidParameter));
        if (other && other != &e) return reply(ScmMessage::failure(SysErr::DuplicateServiceName));
        e.displayName = d;
    }
    // All checks are done by now, so a refused request leaves the entry unchanged.
    if (type != Scm::NoChange) e.serviceType = type;
    if (start != Scm::NoChange) e.startType = start;
    if (errCtl != Scm::NoChange) e.errorControl = errCtl;
    if (text("binaryPathName").isString()) e.binaryPathName = text("binaryPathName").toString();
    if (text("loadOrderGroup").isString()) e.loadOrderGroup = text("loadOrderGroup").toString();
    if (text("serviceStartName").isString()) e.serviceStartName = text("serviceStartName").toString();
    if (text("dependencies").isArray()) {
        e.dependencies.clear();
        for (const QJsonValue& d : text("dependencies").toArray()) e.dependencies << d.toString();
    }
    save();
    // The reply carries the entry's tag id, which this code never changes.
    reply(ScmMessage::ok({{QStringLiteral("tagId"), double(e.tagId)}}));
}

void SvcMgrServer::querySecurity(ServiceEntry& e, const QJsonObject& msg, const Reply& reply)
{
    const quint32 info = ScmMessage::u32(msg, QStringLiteral("info"));
    // SACL access is never granted through a service handle.
    if (info & SecurityDescriptor::SaclInformation) return reply(ScmMessage::failure(SysErr::PrivilegeNotHeld));
    QByteArray out;
    if (!SecurityDescriptor::selectParts(e.security, info, &out))
        return reply(ScmMessage::failure(SysErr::InvalidSecurityDescr));
    // The selected parts go back as base64 of the descriptor bytes.
    reply(ScmMessage::ok({{QStringLiteral("descriptor"), QString::fromLatin1(out.toBase64())}}));
}

void SvcMgrServer::setSecurity(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply)
{
    const quint32 info = ScmMessage::u32(msg, QStringLiteral("info"));
    if (info & SecurityDescriptor::SaclInformation) return reply(ScmMessage::failure(SysErr::PrivilegeNotHeld));
    // At least one of DACL, owner or group must be named. The rights add up: a request for owner
    // and DACL needs both WriteDac and WriteOwner.
    if (!(info & (SecurityDescriptor::DaclInformation | SecurityDescriptor::OwnerInformation
                  | SecurityDescriptor::GroupInformation)))
        return reply(ScmMessage::failure(SysErr::InvalidParameter));
    quint32 needed = 0;
    if (info & SecurityDescriptor::DaclInformation) needed |= WriteDac;
    if (info & (SecurityDescriptor::OwnerInformation | SecurityDescriptor::GroupInformation)) needed |= WriteOwner;
    if ((c->granted & needed) != needed) return reply(ScmMessage::failure(SysErr::AccessDenied));
    const QByteArray given = QByteArray::fromBase64(msg.value(QStringLiteral("descriptor")).toString().toLatin1());
    if (!SecurityDescriptor::isValidSelfRelative(given))
        return reply(ScmMessage::failure(SysErr::InvalidSecurityDescr));
    // Ownership goes to the administrators or the caller, never to a third account.
    Sid owner;
    // Checked only when the owner is being set and can be read from the descriptor.
    if ((info & SecurityDescriptor::OwnerInformation) && SecurityDescriptor::ownerOf(given, &owner)
        && !(owner == Sid::administrators()) && !(owner == Sid::forUser(quint32(c->uid()))))
        return reply(ScmMessage::failure(SysErr::InvalidOwner));
    QByteArray merged;
    // Only the named parts replace those in the stored descriptor; the others stay as they were.
    if (!SecurityDescriptor::mergeParts(e.security, info, given, &merged))
        return reply(ScmMessage::failure(SysErr::InvalidSecurityDescr));
    e.security = merged;
    save();
    log(QStringLiteral("uid %1 changed the security of %2").arg(c->uid()).arg(e.name));
    reply(ScmMessage::ok());
}

// done runs exactly once: directly on any failure here, or later from signedOnNow or
// onRunnerEnded.
void SvcMgrServer::startService(ServiceEntry& e, const QStringList& args, std::function<void(quint32)> done)
{
    if (e.markedForDelete) return done(SysErr::ServiceMarkedForDelete);
    if (e.startType == Scm::Disabled) return done(SysErr::ServiceDisabled);
    const QString k = key(e.name);
    if (m_runs.count(k)) {
        Run& run = m_runs[k];
        // A program that said it stopped but lingers is ended; anything else runs.
        if (e.status.currentState != Scm::Stopped) return done(SysErr::ServiceAlreadyRunning);
        run.runner->disconnect(this);
        m_runs.erase(k);
    }
    // The program is checked again at each start: the file may have changed since.
    QString program, why;
    QStringList options;
    if (!ProgramPolicy::check(e.binaryPathName, &program, &options, &why)) {
        log(QStringLiteral("cannot run %1 for %2: %3").arg(LogText::printable(e.binaryPathName), e.name, why));
        // The error tells a refused program from a missing one by whether the first word of the
        // command line exists as a file.
        return done(QFileInfo::exists(QProcess::splitCommand(e.binaryPathName).value(0)) ? SysErr::AccessDenied
                                                                                          : SysErr::FileNotFound);
    }
    auto owned = std::make_unique<ServiceRunner>(e.name);
    ServiceRunner* runner = owned.get();
    quint32 err = 0;
    // The options from ProgramPolicy come before the caller's arguments.
    if (!runner->launch(program, options + args, e.serviceStartName, &err)) {
        log(QStringLiteral("cannot run %1 for %2 %3").arg(LogText::printable(e.binaryPathName), e.name, runner->refusal()));
        return done(err);
    }
    Run& run = m_runs[k];
    run.runner = std::move(owned);
    // The caller's callback waits in the run until sign-on or the program's end.
    run.startWaiters << std::move(done);
    Scm::ServiceStatus s;
    s.serviceType = e.serviceType;
    s.currentState = Scm::StartPending;
    // StartPending with a 2000 ms hint is stored before the program signs on, so queries during
    // start-up see it.
    s.waitHint = 2000;
    setStatus(e, s);
    log(QStringLiteral("started %1 (pid %2)").arg(e.name).arg(runner->pid()));

    connect(runner, &ServiceRunner::signedOnNow, this, [this, k] {
        // The waiters are copied and cleared before being called, so a callback that starts
        // another request never runs over a list being changed.
        const auto waiters = m_runs[k].startWaiters;
        m_runs[k].startWaiters.clear();
        for (const auto& w : waiters) w(0);
    });
    connect(runner, &ServiceRunner::signOnTimedOut, this, [this, k] {
        log(QStringLiteral("%1 did not sign on in time").arg(k));
        // Marked so onRunnerEnded reports ServiceRequestTimeout instead of ProcessAborted.
        m_runs[k].signOnTimedOut = true;
        m_runs[k].runner->terminate(1000);
    });
    connect(runner, &ServiceRunner::statusReported, this, [this, k](const Scm::ServiceStatus& st) {
        auto it = m_runs.find(k);
        if (it == m_runs.end()) return;
        ServiceEntry* entry = m_db.find(it->second.runner->serviceName());
        // States outside Stopped to Paused are ignored. The service type always comes from the
        // entry, never from the program.
        if (!entry || st.currentState < Scm::Stopped || st.currentState > Scm::Paused) return;
        Scm::ServiceStatus s = st;
        s.serviceType = entry->serviceType;
        if (s.currentState == Scm::Stopped) {
            // Recorded so that when the process ends, the exit codes the program reported are
            // kept.
            it->second.reportedStopped = true;
            s.controlsAccepted = s.checkPoint = s.waitHint = 0;
        }
        setStatus(*entry, s);
    });
    // Escaped and cut by log(): the program's text is not trusted.
    connect(runner, &ServiceRunner::errorOutput, this,
            [name = e.name](const QString& line) { log(QStringLiteral("%1 wrote: %2").arg(name, line)); });
    connect(runner, &ServiceRunner::ended, this,
            [this, k](int exitCode, bool crashed) { onRunnerEnded(k, exitCode, crashed); });
}

// Called from the runner's ended signal; the run is moved out first, so waiters and maybeFinish no
// longer see it in m_runs.
void SvcMgrServer::onRunnerEnded(const QString& k, int exitCode, bool crashed)
{
    auto it = m_runs.find(k);
    if (it == m_runs.end()) return;
    Run run = std::move(it->second);
    m_runs.erase(it);
    ServiceEntry* e = m_db.find(run.runner->serviceName());
    quint32 startError = run.signOnTimedOut ? SysErr::ServiceRequestTimeout : SysErr::ProcessAborted;
    if (e) {
        Scm::ServiceStatus s = e->status;
        // A program that exits while Running with exit status 3 is stored as Stopped with
        // ProcessAborted and service-specific code 3; one that reported Stopped keeps its own
        // codes.
        if (!run.reportedStopped) {
            // It ended without saying so: stopped, with the platform's code and its exit status.
            s.win32ExitCode = run.signOnTimedOut ? SysErr::ServiceRequestTimeout : SysErr::ProcessAborted;
            s.serviceSpecificExitCode = quint32(exitCode);
        }
        s.currentState = Scm::Stopped;
        s.controlsAccepted = s.checkPoint = s.waitHint = 0;
        log(QStringLiteral("%1 ended (exit %2%3), exit code %4/%5")
                .arg(e->name)
                .arg(exitCode)
                .arg(crashed ? QStringLiteral(", crashed") : QString())
                .arg(s.win32ExitCode)
                .arg(s.serviceSpecificExitCode));
        setStatus(*e, s);
        // Deletion requested while running happens now that the program is gone.
        if (e->markedForDelete) {
            m_db.remove(e->name);
            save();
        }
    }
    // Waiters still here never saw a sign-on, so they get the start error: a timeout or an aborted
    // process.
    for (const auto& w : run.startWaiters) w(startError);
    // Called from the runner's own signal: it goes once that has returned.
    run.runner->disconnect(this);
    m_ended.push_back(std::move(run.runner));
    // The runner is deleted on the next event-loop turn, after its signal has returned.
    QTimer::singleShot(0, this, [this] { m_ended.clear(); });
    maybeFinish();
}

// Saves only when the state or an exit code changes; checkpoint and wait-hint updates stay in
// memory, so frequent progress reports do not rewrite the database.
void SvcMgrServer::setStatus(ServiceEntry& e, const Scm::ServiceStatus& s)
{
    const bool stateChanged = e.status.currentState != s.currentState
                              || e.status.win32ExitCode != s.win32ExitCode
                              || e.status.serviceSpecificExitCode != s.serviceSpecificExitCode;
    e.status = s;
    if (stateChanged) save();
}

// The runner checks the token and the connection; a refusal is logged, answered and closed, so one
// wrong token ends the connection.
void SvcMgrServer::signOn(SvcMgrConnection* c, const QJsonObject& msg)
{
    const QString name = msg.value(QStringLiteral("name")).toString();
    auto it = m_runs.find(key(name));
    if (it == m_runs.end() || !it->second.runner->acceptSignOn(c, msg.value(QStringLiteral("token")).toString())) {
        log(QStringLiteral("refused a sign-on for %1 from pid %2").arg(LogText::printable(name)).arg(c->pid()));
        c->send(ScmMessage::failure(SysErr::AccessDenied));
        c->close();
        return;
    }
    c->kind = SvcMgrConnection::ServiceProgram;
    // The name is taken from the runner rather than the message, keeping the stored spelling.
    c->serviceName = it->second.runner->serviceName();
    c->send(ScmMessage::ok());
    // A status sent with the sign-on is applied at once, as if it came next.
    if (msg.contains(QStringLiteral("status"))) programStatus(c, msg);
}

void SvcMgrServer::programStatus(SvcMgrConnection* c, const QJsonObject& msg)
{
    // Anything but a status report from a program is ignored; reports arriving after the run has
    // ended are dropped.
    if (msg.value(QStringLiteral("op")).toString() != ScmOp::Status) return;
    auto it = m_runs.find(key(c->serviceName));
    if (it != m_runs.end()) it->second.runner->statusMessage(msg);
}

// Runs once. The listener is closed and onNewConnection refuses during shutdown, so no new clients
// are taken.
void SvcMgrServer::shutdown()
{
    if (m_shuttingDown) return;
    m_shuttingDown = true;
    log(QStringLiteral("service manager stopping"));
    if (m_listener) m_listener->close();
    for (auto& [k, run] : m_runs) {
        ServiceRunner* r = run.runner.get();
        ServiceEntry* e = m_db.find(r->serviceName());
        // A signed-on, running program that accepts stop is asked to stop; any other is terminated
        // with 2000 ms to spare.
        if (r->signedOn() && e && e->status.currentState == Scm::Running
            && (e->status.controlsAccepted & Scm::AcceptStop))
            r->sendControl(Scm::ControlStop, [](quint32, const Scm::ServiceStatus&) {});
        else
            r->terminate(2000);
    }
    // Programs still running after ShutdownGraceMs are terminated as well.
    QTimer::singleShot(ShutdownGraceMs, this, [this] {
        for (auto& [k, run] : m_runs) run.runner->terminate(2000);
    });
    // Covers the case with no runs, which finishes at once.
    maybeFinish();
}

void SvcMgrServer::maybeFinish()
{
    // Does nothing until shutdown has started and the last run has ended; each onRunnerEnded calls
    // it again.
    if (!m_shuttingDown || !m_runs.empty()) return;
    save();
    emit finished();
}
