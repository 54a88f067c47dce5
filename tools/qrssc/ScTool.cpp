/*
 * Implements the qrssc commands against the service manager. run picks a command from the first
 * argument, case-insensitively, after checking that a service name follows it. Each command opens
 * the service through openService with only the access it needs, calls one manager function, and
 * prints either the result or a failure. Handles sit in a scoped wrapper so every return path
 * closes them. failed prints the call, code and system text and turns the code into the exit
 * status, while usage errors return 2.
 */
#include "ScTool.h"

#include "AccessEntryText.h"
#include "ScmClient.h"
#include "ScmSocketPath.h"
#include "SecurityDescriptor.h"
#include "SystemMessages.h"
#include "LastError.h"

#include <QMap>

#include <vector>

using namespace AccessRights;

namespace {
// Maps a state value from 1 to 7 to its name by indexing the table; slot 0 is never read, and any
// other value prints UNKNOWN.
QString stateName(quint32 s)
{
    static const char* names[] = {"", "STOPPED", "START_PENDING", "STOP_PENDING", "RUNNING",
                                  "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    return s >= 1 && s <= 7 ? QString::fromLatin1(names[s]) : QStringLiteral("UNKNOWN");
}

// "auto", "demand" or "disabled"; 0 for anything else.
quint32 startTypeFromName(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("auto")) return Scm::AutoStart;
    if (n == QLatin1String("demand")) return Scm::DemandStart;
    if (n == QLatin1String("disabled")) return Scm::Disabled;
    return 0;
}

// Returns an empty name for start types other than the three that startTypeFromName accepts.
QString startTypeName(quint32 t)
{
    switch (t) {
    case Scm::AutoStart: return QStringLiteral("AUTO_START");
    case Scm::DemandStart: return QStringLiteral("DEMAND_START");
    case Scm::Disabled: return QStringLiteral("DISABLED");
    default: return QString();
    }
}

// "start=" "auto", "start=auto" and "start= auto" all name the option start.
QMap<QString, QString> options(const QStringList& a, int from, QStringList* rest)
{
    QMap<QString, QString> out;
    for (int i = from; i < a.size(); ++i) {
        const QString arg = a.at(i);
        // An argument with no = or starting with = goes to rest. A value left empty after = is
        // taken from the next argument, so "start=" "auto" gives start=auto. Keys are lowercased,
        // so DisplayName= is found as displayname, and a repeated key keeps its last value.
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *rest << arg;
            continue;
        }
        QString value = arg.mid(eq + 1);
        if (value.isEmpty() && i + 1 < a.size()) value = a.at(++i);
        out.insert(arg.left(eq).toLower(), value);
    }
    return out;
}

// Closes the held manager or service handle when it leaves scope.
struct Handle {
    ScHandle* h = nullptr;
    ~Handle() { if (h) ScmClient::closeServiceHandle(h); }
};
}  // namespace

QString ScTool::usage()
{
    return QStringLiteral(
        "Usage: qrssc COMMAND SERVICE [options]\n"
        "\n"
        "Commands:\n"
        "  query SERVICE            show the status (seven fields)\n"
        "  qc SERVICE               show the configuration\n"
        "  start SERVICE [ARG...]   start the service (does not wait for it to run)\n"
        "  stop SERVICE             send the stop control and show the status it reports\n"
        "  interrogate SERVICE      ask the running service for its status\n"
        "  open SERVICE [MASK]      only open the service with an access mask (default 0xF01FF)\n"
        "  config SERVICE [start= auto|demand|disabled] [binPath= COMMAND] [obj= ACCOUNT] [DisplayName= NAME]\n"
        "                           change what is given and nothing else (the program and\n"
        "                           the account only as an administrator)\n"
        "  sdshow SERVICE           show the access list, one entry per line\n"
        "  sdset SERVICE ENTRY...   replace the access list with the entries given, in order\n"
        "  create SERVICE binPath= COMMAND [DisplayName= NAME] [start= auto|demand|disabled]\n"
        "  delete SERVICE\n"
        "\n"
        "Access entries (sdshow prints them, sdset takes them as arguments or lines):\n"
        "  TYPE;ACCOUNT;MASK   TYPE is A (allow) or D (deny); ACCOUNT a user or group name,\n"
        "                      Everyone, Administrators, or an identifier like S-1-22-1-1000;\n"
        "                      MASK 0x-hexadecimal, decimal, ALL (0xF01FF) or READ (0x2008D).\n"
        "  Example: qrssc sdset \"RADIUS Authentication\" \"A;Administrators;ALL\" \"A;Everyone;READ\" \"A;alice;ALL\"\n"
        "  Entries are checked in order: put denying entries first.\n"
        "\n"
        "The service manager is reached on $QRS_SVCMGR_SOCKET, or for root\n"
        "/run/quillmarsh-radius/svcmgr.sock, or <instance>/svcmgr.sock.\n"
        "On failure the call, the error code and the system's text are printed; the exit\n"
        "status is the error code modulo 256 (1 when that is 0), 2 for a usage error.\n");
}

int ScTool::succeeded(const QString& call)
{
    m_out << "[SC] " << call << " SUCCESS\n";
    m_out.flush();
    return 0;
}

int ScTool::failed(const QString& call, quint32 code)
{
    m_err << "[SC] " << call << " FAILED " << code << ":\n\n" << SystemMessages::trimmedText(code) << "\n";
    if (!ScmClient::lastErrorDetail().isEmpty()) m_err << ScmClient::lastErrorDetail() << "\n";
    m_err.flush();
    // The exit status is the code modulo 256, with 0 turned into 1 so a failure never exits as
    // success: code 1060 gives 36, and code 512 gives 1.
    const int rc = int(code % 256);
    return rc ? rc : 1;
}

// Opens the manager for connect only, then the service with the access asked for. The manager
// handle closes on return, while the service handle goes to the caller, who must close it. On
// failure the result is null and *rc holds the exit status from failed.
ScHandle* ScTool::openService(const QString& name, quint32 access, int* rc)
{
    Handle mgr;
    mgr.h = ScmClient::openSCManager(QString(), QString(), Scm::ManagerConnect);
    if (!mgr.h) {
        *rc = failed(QStringLiteral("OpenSCManager"), LastError::get());
        return nullptr;
    }
    ScHandle* svc = ScmClient::openService(mgr.h, name, access);
    if (!svc) *rc = failed(QStringLiteral("OpenService"), LastError::get());
    return svc;
}

// Prints the seven status fields: the type in hexadecimal, named only for an own-process service;
// the state with its name; both exit codes in decimal and hexadecimal; and the checkpoint and wait
// hint in hexadecimal.
void ScTool::printStatus(const QString& name, const Scm::ServiceStatus& s)
{
    m_out << "\nSERVICE_NAME: " << name << "\n"
          << "        TYPE               : " << QString::number(s.serviceType, 16) << "  "
          << (s.serviceType == Scm::ServiceWin32OwnProcess ? "WIN32_OWN_PROCESS" : "") << "\n"
          << "        STATE              : " << s.currentState << "  " << stateName(s.currentState) << "\n"
          << "        WIN32_EXIT_CODE    : " << s.win32ExitCode << "  (0x" << QString::number(s.win32ExitCode, 16)
          << ")\n"
          << "        SERVICE_EXIT_CODE  : " << s.serviceSpecificExitCode << "  (0x"
          << QString::number(s.serviceSpecificExitCode, 16) << ")\n"
          << "        CHECKPOINT         : 0x" << QString::number(s.checkPoint, 16) << "\n"
          << "        WAIT_HINT          : 0x" << QString::number(s.waitHint, 16) << "\n";
    m_out.flush();
}

int ScTool::run(const QStringList& args)
{
    // With no arguments the usage is printed and the exit is 2 as a usage error, while --help or
    // -h prints it and exits 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        m_out << usage();
        m_out.flush();
        return args.isEmpty() ? 2 : 0;
    }
    const QString cmd = args.first().toLower();
    // Every command takes a service name, so a lone command is refused before its name is matched.
    if (args.size() < 2) {
        m_err << "qrssc " << cmd << ": the service name is missing\n\n" << usage();
        m_err.flush();
        return 2;
    }
    if (cmd == QLatin1String("query")) return query(args);
    if (cmd == QLatin1String("qc")) return queryConfig(args);
    if (cmd == QLatin1String("start")) return start(args);
    // stop and interrogate share control, each opened with the one access right its control code
    // needs.
    if (cmd == QLatin1String("stop")) return control(args, Scm::ControlStop, ServiceStop);
    if (cmd == QLatin1String("interrogate")) return control(args, Scm::ControlInterrogate, ServiceInterrogate);
    if (cmd == QLatin1String("open")) return open(args);
    if (cmd == QLatin1String("config")) return config(args);
    if (cmd == QLatin1String("sdshow")) return sdshow(args);
    if (cmd == QLatin1String("sdset")) return sdset(args);
    if (cmd == QLatin1String("create")) return create(args);
    if (cmd == QLatin1String("delete")) return remove(args);
    m_err << "qrssc: unknown command \"" << args.first() << "\"\n\n" << usage();
    m_err.flush();
    return 2;
}

int ScTool::query(const QStringList& a)
{
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), ServiceQueryStatus, &rc))) return rc;
    Scm::ServiceStatus st;
    if (!ScmClient::queryServiceStatus(s.h, &st)) return failed(QStringLiteral("QueryServiceStatus"), LastError::get());
    printStatus(a.at(1), st);
    return 0;
}

int ScTool::queryConfig(const QStringList& a)
{
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), ServiceQueryConfig, &rc))) return rc;
    // The first call, with no buffer, only learns the size needed; any error other than
    // insufficient buffer means the query itself failed.
    quint32 needed = 0;
    ScmClient::queryServiceConfig(s.h, nullptr, 0, &needed);
    if (LastError::get() != SysErr::InsufficientBuffer) return failed(QStringLiteral("QueryServiceConfig"), LastError::get());
    std::vector<char> buf(needed);
    auto* c = reinterpret_cast<Scm::ServiceConfigBuffer*>(buf.data());
    if (!ScmClient::queryServiceConfig(s.h, c, needed, &needed))
        return failed(QStringLiteral("QueryServiceConfig"), LastError::get());
    QStringList deps;
    // Dependencies are a run of zero-terminated strings ended by an empty one. The walk stops
    // there or at a null pointer, and the names are joined with commas.
    for (const char* d = c->dependencies; d && *d; d += qstrlen(d) + 1) deps << QString::fromUtf8(d);
    m_out << "\nSERVICE_NAME: " << a.at(1) << "\n"
          << "        TYPE               : " << QString::number(c->serviceType, 16) << "\n"
          << "        START_TYPE         : " << c->startType << "   " << startTypeName(c->startType) << "\n"
          << "        ERROR_CONTROL      : " << c->errorControl << "\n"
          << "        BINARY_PATH_NAME   : " << QString::fromUtf8(c->binaryPathName) << "\n"
          << "        LOAD_ORDER_GROUP   : " << QString::fromUtf8(c->loadOrderGroup) << "\n"
          << "        TAG                : " << c->tagId << "\n"
          << "        DISPLAY_NAME       : " << QString::fromUtf8(c->displayName) << "\n"
          << "        DEPENDENCIES       : " << deps.join(QStringLiteral(", ")) << "\n"
          << "        SERVICE_START_NAME : " << QString::fromUtf8(c->serviceStartName) << "\n";
    m_out.flush();
    return 0;
}

int ScTool::start(const QStringList& a)
{
    int rc = 0;
    Handle s;
    // Arguments after the service name are passed to the service. Status access is asked for too
    // so the state right after the start can be shown; a failed query only drops that printout,
    // and the exit status stays 0.
    if (!(s.h = openService(a.at(1), ServiceStart | ServiceQueryStatus, &rc))) return rc;
    if (!ScmClient::startService(s.h, a.mid(2))) return failed(QStringLiteral("StartService"), LastError::get());
    Scm::ServiceStatus st;
    if (ScmClient::queryServiceStatus(s.h, &st)) printStatus(a.at(1), st);
    return 0;
}

int ScTool::control(const QStringList& a, quint32 code, quint32 access)
{
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), access, &rc))) return rc;
    Scm::ServiceStatus st;
    // controlService fills st with the status the service reports in answer, and that status is
    // printed as is.
    if (!ScmClient::controlService(s.h, code, &st)) return failed(QStringLiteral("ControlService"), LastError::get());
    printStatus(a.at(1), st);
    return 0;
}

int ScTool::open(const QStringList& a)
{
    // The mask defaults to all access. A third argument in 0x-hexadecimal or decimal replaces it,
    // and text that is not a 32-bit number is a usage error.
    quint32 mask = ServiceAllAccess;
    if (a.size() > 2) {
        bool ok = false;
        const QString t = a.at(2);
        mask = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(&ok, 16) : t.toUInt(&ok);
        if (!ok) {
            m_err << "qrssc open: bad access mask \"" << t << "\"\n";
            m_err.flush();
            return 2;
        }
    }
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), mask, &rc))) return rc;
    m_out << "[SC] OpenService SUCCESS (access 0x" << QString::number(mask, 16).toUpper() << ")\n";
    m_out.flush();
    return 0;
}

int ScTool::config(const QStringList& a)
{
    QStringList rest;
    const QMap<QString, QString> opt = options(a, 2, &rest);
    const bool hasStart = opt.contains(QStringLiteral("start"));
    // Without start= the type is NoChange; with it, a name other than auto, demand or disabled
    // gives 0, which is refused below.
    const quint32 type = hasStart ? startTypeFromName(opt.value(QStringLiteral("start"))) : Scm::NoChange;
    const bool any = hasStart || opt.contains(QStringLiteral("binpath")) || opt.contains(QStringLiteral("obj"))
                     || opt.contains(QStringLiteral("displayname"));
    // Refused with status 2 when the start name is bad, when none of the four options is given, or
    // when any argument lacks an =.
    if (!type || !any || !rest.isEmpty()) {
        m_err << "qrssc config: give start= auto|demand|disabled, binPath= COMMAND, obj= ACCOUNT or DisplayName= NAME\n";
        m_err.flush();
        return 2;
    }
    // Only the fields given are sent; the others stay as they are.
    const auto field = [&opt](const char* name, QByteArray* keep) -> const char* {
        // An option not given yields null; a given one is copied as UTF-8 into the caller's array,
        // which must outlive the call for the returned pointer to stay valid.
        if (!opt.contains(QLatin1String(name))) return nullptr;
        *keep = opt.value(QLatin1String(name)).toUtf8();
        return keep->constData();
    };
    QByteArray binPath, account, display;
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), ServiceChangeConfig, &rc))) return rc;
    quint32 tag = 0;
    // Only the start type, program, account and display name come from the options; the other
    // arguments are sent as NoChange or null.
    if (!ScmClient::changeServiceConfig(s.h, Scm::NoChange, type, Scm::NoChange, field("binpath", &binPath), nullptr,
                                        &tag, nullptr, field("obj", &account), nullptr, field("displayname", &display)))
        return failed(QStringLiteral("ChangeServiceConfig"), LastError::get());
    return succeeded(QStringLiteral("ChangeServiceConfig"));
}

int ScTool::sdshow(const QStringList& a)
{
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), ReadControl, &rc))) return rc;
    quint32 needed = 0;
    const quint32 info = SecurityDescriptor::DaclInformation;
    // Same two-call pattern as qc: the first call only reports the size of the descriptor holding
    // the access list.
    ScmClient::queryServiceObjectSecurity(s.h, info, nullptr, 0, &needed);
    if (LastError::get() != SysErr::InsufficientBuffer)
        return failed(QStringLiteral("QueryServiceObjectSecurity"), LastError::get());
    QByteArray bytes(int(needed), '\0');
    if (!ScmClient::queryServiceObjectSecurity(s.h, info, bytes.data(), needed, &needed))
        return failed(QStringLiteral("QueryServiceObjectSecurity"), LastError::get());
    SecurityDescriptor sd;
    Acl dacl, sacl;
    Sid owner, group;
    // Each out size starts at the largest its part can be: the maximum list length, or an
    // identifier with the most sub-authorities.
    quint32 sdSize = SecurityDescriptor::MinLength, daclSize = Acl::MaxLength, saclSize = Acl::MaxLength,
            ownerSize = Sid::lengthRequired(Sid::MaxSubAuthorities), groupSize = ownerSize;
    if (!SecurityDescriptor::makeAbsolute(bytes, &sd, &sdSize, &dacl, &daclSize, &sacl, &saclSize, &owner,
                                          &ownerSize, &group, &groupSize))
        return failed(QStringLiteral("MakeAbsoluteSD"), LastError::get());
    bool present = false, defaulted = false;
    Acl* list = nullptr;
    sd.getDacl(&present, &list, &defaulted);
    // This output starts with # so it reads as a comment line in the entry format.
    if (!present || !list) m_out << "# no access list: everybody has full access\n";
    else
        for (const QString& line : AccessEntryText::format(*list)) m_out << line << "\n";
    m_out.flush();
    return 0;
}

int ScTool::sdset(const QStringList& a)
{
    Acl dacl;
    QString error;
    // The entries are parsed before the service is opened, so a bad entry or no entry at all exits
    // 2 without reaching the manager; a parse error's reason is printed as is.
    if (a.size() < 3 || !AccessEntryText::parse(a.mid(2), &dacl, &error)) {
        m_err << "qrssc sdset: " << (a.size() < 3 ? QStringLiteral("give the access entries") : error) << "\n";
        m_err.flush();
        return 2;
    }
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    // The list is marked present and not defaulted, and the descriptor is sent in self-relative
    // form with only the access-list part flagged.
    sd.setDacl(true, &dacl, false);
    const QByteArray bytes = sd.toSelfRelative();
    int rc = 0;
    Handle s;
    if (!(s.h = openService(a.at(1), WriteDac, &rc))) return rc;
    if (!ScmClient::setServiceObjectSecurity(s.h, SecurityDescriptor::DaclInformation, bytes))
        return failed(QStringLiteral("SetServiceObjectSecurity"), LastError::get());
    return succeeded(QStringLiteral("SetServiceObjectSecurity"));
}

int ScTool::create(const QStringList& a)
{
    QStringList rest;
    const QMap<QString, QString> opt = options(a, 2, &rest);
    const QString bin = opt.value(QStringLiteral("binpath"));
    // The start type defaults to demand when start= is absent; binPath= is required, and leftover
    // arguments without = are refused.
    const quint32 type = startTypeFromName(opt.value(QStringLiteral("start"), QStringLiteral("demand")));
    if (bin.isEmpty() || !type || !rest.isEmpty()) {
        m_err << "qrssc create: give binPath= COMMAND [DisplayName= NAME] [start= auto|demand|disabled]\n";
        m_err.flush();
        return 2;
    }
    Handle mgr;
    // Creating needs the manager opened with create-service access rather than connect, so
    // openService is not used here.
    if (!(mgr.h = ScmClient::openSCManager(QString(), QString(), Scm::ManagerCreateService)))
        return failed(QStringLiteral("OpenSCManager"), LastError::get());
    Handle s;
    // The display name defaults to the service name. The new service's handle is opened only for
    // status and serves just to confirm the creation before it closes.
    s.h = ScmClient::createService(mgr.h, a.at(1), opt.value(QStringLiteral("displayname"), a.at(1)),
                                   ServiceQueryStatus, Scm::ServiceWin32OwnProcess, type, Scm::ErrorNormal, bin);
    if (!s.h) return failed(QStringLiteral("CreateService"), LastError::get());
    return succeeded(QStringLiteral("CreateService"));
}

int ScTool::remove(const QStringList& a)
{
    int rc = 0;
    Handle s;
    // Delete access is all that deleteService needs, and the handle is closed on return.
    if (!(s.h = openService(a.at(1), Delete, &rc))) return rc;
    if (!ScmClient::deleteService(s.h)) return failed(QStringLiteral("DeleteService"), LastError::get());
    return succeeded(QStringLiteral("DeleteService"));
}
