// RADIUS benchmark: 100,000 PAP Access-Requests for 100,000 distinct users,
// 64 outstanding at a time from one client, answered by the authentication
// service's worker threads from the database with every log switch on,
// against 100,000 round trips of the same packets to a trivial UDP echo
// server on loopback (the machine's floor). Prints the requests per second
// and "RATIO radius_pap_<kind> <value>" (goal: at most 3).
//
// Accounting: as many Start/Stop pairs (ten attributes each) for as many
// sessions, 64 outstanding, each answered only after its commit, against
// the storage floor: the same rows written into and removed from the same
// database by prepared statements of many rows, one commit per 64 requests,
// on one connection: "RATIO radius_acct_<kind> <value>" (goal: at most 1.5).
// --only runs one of the two; --driver makes only that temporary database.
//
// Usage: radius_bench [--requests N] [--threads N] [--only pap|acct]
//                     [--driver sqlite|postgresql] [DSN ...]
// Without data source names it makes a temporary SQLite database (WAL) and a
// throwaway PostgreSQL cluster itself.
#include "BenchSources.h"
#include "RadiusPacket.h"
#include "RadiusSecurity.h"
#include "RadiusServer.h"
#include "RawOdbc.h"
#include "SchemaInstaller.h"
#include "ServiceLog.h"
#include "TNewReg.h"
#include "TStoredForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sqlext.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int Window = 64;
const QByteArray Secret = "bench-secret";
const QString EncryptionPassword = QStringLiteral("bench-encryption");

struct Options {
    int requests = 100000;
    int threads = 8;  // "Number of Threads" of a busy server: workers wait on the database more than they compute
    bool pap = true, accounting = true;
    QString driver;  // the one temporary database to make: "sqlite" or "postgresql"
    QStringList dsns;
};

int udpSocket(sockaddr_in* bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (bound) *bound = a;
    int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

std::vector<QByteArray> makeRequests(int n)
{
    std::vector<QByteArray> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        RadiusPacket p;
        p.code = RadiusPacket::AccessRequest;
        p.identifier = quint8(i);
        p.authenticator.resize(16);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(p.authenticator.data()), 4);
        p.add(RadiusPacket::UserName, QByteArray("user") + QByteArray::number(i));
        p.add(RadiusPacket::UserPassword,
              RadiusSecurity::hidePassword(QByteArray("pw") + QByteArray::number(i), Secret, p.authenticator));
        p.add(RadiusPacket::NasPort, QByteArray::fromHex("00000001"));
        out.push_back(RadiusSecurity::signRequest(p, Secret, true));
    }
    return out;
}

double processCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 0;
    double cpuPerRequest = 0;
    int answered = 0;
    int accepted = 0;
};

// Sends every request with at most Window outstanding; a request whose answer
// does not come within two seconds counts as unanswered.
Run drive(const std::vector<QByteArray>& requests, const sockaddr_in& server)
{
    const int fd = udpSocket(nullptr);
    Run run;
    QElapsedTimer t;
    t.start();
    size_t next = 0;
    int outstanding = 0;
    auto sendNext = [&] {
        const QByteArray& r = requests[next++];
        ::sendto(fd, r.constData(), size_t(r.size()), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        ++outstanding;
    };
    while (next < requests.size() && outstanding < Window) sendNext();
    char buf[4096];
    while (outstanding > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        --outstanding;
        ++run.answered;
        if (quint8(buf[0]) == RadiusPacket::AccessAccept || quint8(buf[0]) == RadiusPacket::AccountingResponse)
            ++run.accepted;
        if (next < requests.size()) sendNext();
    }
    run.seconds = t.nsecsElapsed() / 1e9;
    ::close(fd);
    return run;
}

Run echoFloor(const std::vector<QByteArray>& requests)
{
    sockaddr_in server{};
    const int fd = udpSocket(&server);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buf[4096];
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) ::sendto(fd, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    const double cpuBefore = processCpuSeconds();
    Run r = drive(requests, server);
    stop = true;
    echo.join();
    r.cpuPerRequest = (processCpuSeconds() - cpuBefore) / qMax(1, r.answered);
    ::close(fd);
    return r;
}

void populate(const QString& dsn, int users)
{
    BenchSources::installSchema(dsn);
    RawOdbc db(dsn);
    db.exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES "
            "('127.0.0.1', 'bench', '" + QString::fromLatin1(Secret) + "', 0, 'Standard RADIUS')");
    db.check(SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0), SQL_NULL_HSTMT,
             "autocommit");
    TStoredForm stored(EncryptionPassword);
    SQLHSTMT names = SQL_NULL_HSTMT, rows = SQL_NULL_HSTMT;
    SQLAllocStmt(db.dbc(), &names);
    SQLAllocStmt(db.dbc(), &rows);
    db.check(SQLPrepare(names, (SQLCHAR*)"INSERT INTO LOGONAME (LOGONNAME) VALUES (?)", SQL_NTS), names, "prepare");
    db.check(SQLPrepare(rows, (SQLCHAR*)"INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                        "VALUES (?, 2, ?, 0, 1)",
                        SQL_NTS),
             rows, "prepare");
    char name[64], value[256];
    SQLLEN nts = SQL_NTS;
    SQLBindParameter(names, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, 0, &nts);
    SQLBindParameter(rows, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, 0, &nts);
    SQLBindParameter(rows, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, value, 0, &nts);
    for (int i = 0; i < users; ++i) {
        std::snprintf(name, sizeof name, "user%d", i);
        const QByteArray v = stored.Encrypt(QStringLiteral("pw%1").arg(i)).toLatin1();
        std::snprintf(value, sizeof value, "%s", v.constData());
        db.check(SQLExecute(names), names, "insert name");
        db.check(SQLExecute(rows), rows, "insert row");
        if (i % 5000 == 4999) SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT);
    }
    SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT);
    // The statistics a live server's database has (its automatic analysis
    // runs within a minute of a bulk load): without them a planner guesses
    // that a list of 64 names matches a third of the table.
    db.exec("ANALYZE");
    SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT);
    SQLFreeStmt(names, SQL_DROP);
    SQLFreeStmt(rows, SQL_DROP);
}

void configure(const QString& dsn)
{
    namespace V = ConfigValues;
    TNewReg reg(ConfigFamily::AuthService);
    for (const ConfigValue* v : {&V::NameDS, &V::RADIUSDS}) reg.WriteString(v->sectionName(), v->identName(), dsn);
    reg.WriteString(V::EncryptionPassword.sectionName(), V::EncryptionPassword.identName(), EncryptionPassword);
    for (const ConfigValue* v : {&V::LogErrors, &V::LogAccepts, &V::LogRequests, &V::LogChallenge})
        reg.WriteBool(v->sectionName(), v->identName(), true);
}

QString kindOf(const QString& dsn)
{
    RawOdbc db(dsn);
    return SchemaInstaller::dialectFor(db.dbmsName()) == SchemaInstaller::Dialect::PostgreSQL
               ? QStringLiteral("postgresql")
               : QStringLiteral("sqlite");
}

// Whatever went wrong in the service while it was measured (a log row not
// written, a database that was away) is shown with the figures.
void showFailures(const ServiceLog& log, qint64 logStart)
{
    QFile serviceLog(log.file());
    if (serviceLog.open(QIODevice::ReadOnly) && serviceLog.seek(qMax<qint64>(0, logStart)))
        for (const QByteArray& line : serviceLog.readAll().split('\n'))
            if (line.contains("cannot") || line.contains("log rows")) std::printf("  service log: %s\n", line.constData());
}

void benchOne(const QString& dsn, const Options& o, const std::vector<QByteArray>& requests, const Run& floor)
{
    const QString kind = kindOf(dsn);
    std::printf("data source %s (%s): %d users\n", qPrintable(dsn), qPrintable(kind), o.requests);
    std::fflush(stdout);
    populate(dsn, o.requests);
    configure(dsn);

    ServiceLog log(QStringLiteral("radius_bench"));
    const qint64 logStart = QFileInfo(log.file()).size();
    RadiusServer server(log);
    sockaddr_in address{};
    const int fd = udpSocket(&address);
    QString reason;
    if (!server.start(fd, o.threads, &reason)) throw std::runtime_error(reason.toStdString());
    const double cpuBefore = processCpuSeconds();
    const Run r = drive(requests, address);
    QElapsedTimer flush;
    flush.start();
    server.stop();
    const double flushSeconds = flush.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;

    showFailures(log, logStart);
    RawOdbc db(dsn);
    const QString logged = db.scalar("SELECT COUNT(*) FROM REQLOG");
    std::printf("  %d answered (%d accepted) in %.3f s: %.0f requests/s, %d thread(s); "
                "%s request log rows, %.3f s to write the rest at the stop\n",
                r.answered, r.accepted, r.seconds, r.answered / r.seconds, o.threads, qPrintable(logged),
                flushSeconds);
    // Less disturbed by other work on the machine than the rate: what this
    // process (client, workers, log writer; not a database server) spent.
    std::printf("  %.1f us of this process's CPU time per request\n", cpu * 1e6 / qMax(1, r.answered));
    if (r.accepted != o.requests) std::printf("  WARNING: %d requests not accepted\n", o.requests - r.accepted);
    std::printf("RATIO radius_pap_%s %.3f\n", qPrintable(kind), r.seconds / floor.seconds);
    std::fflush(stdout);
}

// Acct-Status-Type, User-Name, Acct-Session-Id and seven more attributes a NAS sends.
constexpr int SessionAttributes = 10;
QByteArray integer(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
}
QByteArray accountingRequest(int session, bool stop)
{
    RadiusPacket p;
    p.code = RadiusPacket::AccountingRequest;
    p.identifier = quint8(session);
    p.add(40, integer(stop ? 2 : 1));
    p.add(RadiusPacket::UserName, QByteArray("user") + QByteArray::number(session));
    p.add(44, QByteArray("session-") + QByteArray::number(session));
    p.add(RadiusPacket::NasPort, integer(quint32(session % 1000)));
    p.add(RadiusPacket::NasIpAddress, integer(0x7F000001));
    p.add(45, integer(1));                          // Acct-Authentic
    p.add(41, integer(0));                          // Acct-Delay-Time
    p.add(46, integer(stop ? 600 : 0));             // Acct-Session-Time
    p.add(42, integer(quint32(session) * 7));       // Acct-Input-Octets
    p.add(43, integer(quint32(session) * 11));      // Acct-Output-Octets
    return RadiusSecurity::signAccountingRequest(p, Secret);
}

void emptySessions(RawOdbc& db)
{
    for (const char* t : {"ACCTOPEN", "SSTIME", "ACLOSEDB"}) db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT);
}

// The rows a correct service writes and removes for the sessions: each
// Start's open row, and for each Stop the removal of that row, the session
// row and its attributes. Committed once per Window requests, the fewest
// commits a server with Window outstanding requests can answer after, and
// each table written by one statement of many rows per window, so the
// driver's round trips (PostgreSQL's) do not count against the floor.
constexpr int FloorText = 32;  // wide enough for "session-" and any session number
struct FloorRow {
    char name[FloorText], id[FloorText], value[FloorText];
    SQLBIGINT first = 0, second = 0;
    SQL_DATE_STRUCT date{2026, 1, 2};
    SQL_TIME_STRUCT time{12, 0, 0};
};

class FloorWriter {
public:
    enum Kind { Open, Close, Session, Attribute };
    explicit FloorWriter(RawOdbc& db) : m_db(db) {}
    ~FloorWriter()
    {
        for (const auto& [key, h] : m_statements) SQLFreeStmt(h, SQL_DROP);
    }
    // Writes rows[0..n) with one statement.
    void run(Kind kind, std::vector<FloorRow>& rows, int n)
    {
        SQLHSTMT& h = m_statements[{kind, n}];
        if (!h) h = prepare(kind, rows, n);
        m_db.check(SQLExecute(h), h, "floor statement");
        SQLFreeStmt(h, SQL_CLOSE);
    }
    void commit() { m_db.check(SQLEndTran(SQL_HANDLE_DBC, m_db.dbc(), SQL_COMMIT), SQL_NULL_HSTMT, "commit"); }

private:
    SQLHSTMT prepare(Kind kind, std::vector<FloorRow>& rows, int n)
    {
        static const char* const head[] = {
            "INSERT INTO ACCTOPEN (NASIPAddress, SessionID, LogonName, StartedAt) VALUES ",
            "DELETE FROM ACCTOPEN WHERE NASIPAddress = '127.0.0.1' AND SessionID IN (",
            "INSERT INTO SSTIME (LogonName, SessionID, SessionDate, SessionStartTime, SessionTime) VALUES ",
            "INSERT INTO ACLOSEDB (LOGONNAME, SessionID, ATTCount, ATTID, ATTValue) VALUES "};
        static const char* const row[] = {"('127.0.0.1', ?, ?, ?)", "?", "(?, ?, ?, ?, 600)", "(?, ?, ?, ?, ?)"};
        QByteArray sql = head[kind];
        for (int i = 0; i < n; ++i) sql += QByteArray(i ? ", " : "") + row[kind];
        if (kind == Close) sql += ")";
        SQLHSTMT h = SQL_NULL_HSTMT;
        m_db.check(SQLAllocHandle(SQL_HANDLE_STMT, m_db.dbc(), &h), SQL_NULL_HSTMT, "statement");
        m_db.check(SQLPrepare(h, (SQLCHAR*)sql.data(), SQL_NTS), h, "prepare floor statement");
        SQLUSMALLINT p = 0;
        const auto text = [&](char* v) {
            SQLBindParameter(h, ++p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 254, 0, v, 0, &m_nts);
        };
        const auto number = [&](SQLBIGINT* v) {
            SQLBindParameter(h, ++p, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, v, 0, &m_zero);
        };
        for (int i = 0; i < n; ++i) {
            FloorRow& r = rows[size_t(i)];
            switch (kind) {
            case Open: text(r.id); text(r.name); number(&r.first); break;
            case Close: text(r.id); break;
            case Session:
                text(r.name);
                text(r.id);
                SQLBindParameter(h, ++p, SQL_PARAM_INPUT, SQL_C_DATE, SQL_DATE, 10, 0, &r.date, 0, &m_zero);
                SQLBindParameter(h, ++p, SQL_PARAM_INPUT, SQL_C_TIME, SQL_TIME, 8, 0, &r.time, 0, &m_zero);
                break;
            case Attribute: text(r.name); text(r.id); number(&r.first); number(&r.second); text(r.value); break;
            }
        }
        return h;
    }

    RawOdbc& m_db;
    std::map<std::pair<Kind, int>, SQLHSTMT> m_statements;
    SQLLEN m_nts = SQL_NTS, m_zero = 0;
};

double storageFloor(const QString& dsn, int sessions)
{
    RawOdbc db(dsn);
    db.check(SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0), SQL_NULL_HSTMT,
             "autocommit");
    emptySessions(db);
    FloorWriter w(db);
    std::vector<FloorRow> s(Window), a(Window * SessionAttributes);
    QElapsedTimer t;
    t.start();
    for (int first = 0; first < sessions; first += Window) {
        const int n = qMin(Window, sessions - first);
        for (int k = 0; k < n; ++k) {
            std::snprintf(s[size_t(k)].name, FloorText, "user%d", first + k);
            std::snprintf(s[size_t(k)].id, FloorText, "session-%d", first + k);
            s[size_t(k)].first = 1700000000 + first + k;
        }
        w.run(FloorWriter::Open, s, n);
        w.commit();
    }
    double seconds = t.nsecsElapsed() / 1e9;
    // The statistics a live database has of its open sessions: without them
    // PostgreSQL's planner takes the NAS's address for a selective key and
    // reads all of that NAS's rows for every removal.
    db.exec("ANALYZE ACCTOPEN");
    w.commit();
    t.restart();
    for (int first = 0; first < sessions; first += Window) {
        const int n = qMin(Window, sessions - first);
        for (int k = 0; k < n; ++k) {
            const int i = first + k;
            std::snprintf(s[size_t(k)].name, FloorText, "user%d", i);
            std::snprintf(s[size_t(k)].id, FloorText, "session-%d", i);
            for (int c = 0; c < SessionAttributes; ++c) {
                FloorRow& r = a[size_t(k * SessionAttributes + c)];
                std::memcpy(r.name, s[size_t(k)].name, FloorText);
                std::memcpy(r.id, s[size_t(k)].id, FloorText);
                r.first = c + 1;    // ATTCount
                r.second = 40 + c;  // ATTID
                std::snprintf(r.value, FloorText, "%d", i * (c + 1));
            }
        }
        w.run(FloorWriter::Close, s, n);
        w.run(FloorWriter::Session, s, n);
        w.run(FloorWriter::Attribute, a, n * SessionAttributes);
        w.commit();
    }
    seconds += t.nsecsElapsed() / 1e9;
    const QString left = db.scalar("SELECT COUNT(*) FROM ACCTOPEN"), written = db.scalar("SELECT COUNT(*) FROM ACLOSEDB");
    if (left != "0" || written != QString::number(sessions * SessionAttributes))
        throw std::runtime_error(("storage floor wrote " + written + " attribute rows and left " + left +
                                  " open sessions").toStdString());
    emptySessions(db);
    return seconds;
}

void benchAccounting(const QString& dsn, const Options& o)
{
    const QString kind = kindOf(dsn);
    std::vector<QByteArray> starts, stops;
    for (int i = 0; i < o.requests; ++i) {
        starts.push_back(accountingRequest(i, false));
        stops.push_back(accountingRequest(i, true));
    }
    const double floorSeconds = storageFloor(dsn, o.requests);
    std::printf("  storage floor: %d sessions' rows inserted in %.3f s\n", o.requests, floorSeconds);

    ServiceLog log(QStringLiteral("radius_bench"));
    const qint64 logStart = QFileInfo(log.file()).size();
    RadiusServer server(log, RadiusServer::Role::Accounting);
    sockaddr_in address{};
    const int fd = udpSocket(&address);
    QString reason;
    if (!server.start(fd, o.threads, &reason)) throw std::runtime_error(reason.toStdString());
    const double cpuBefore = processCpuSeconds();
    const Run started = drive(starts, address);
    const Run stopped = drive(stops, address);
    const double cpu = processCpuSeconds() - cpuBefore;
    server.stop();
    showFailures(log, logStart);
    const double seconds = started.seconds + stopped.seconds;
    const int answered = started.accepted + stopped.accepted;
    RawOdbc db(dsn);
    std::printf("  accounting: %d of %d requests answered in %.3f s (Starts %.3f s, Stops %.3f s): %.0f requests/s; "
                "%s sessions, %s attribute rows\n",
                answered, 2 * o.requests, seconds, started.seconds, stopped.seconds, answered / seconds,
                qPrintable(db.scalar("SELECT COUNT(*) FROM SSTIME")), qPrintable(db.scalar("SELECT COUNT(*) FROM ACLOSEDB")));
    // What this process (client and workers; not a database server) spent.
    std::printf("  %.1f us of this process's CPU time per request\n", cpu * 1e6 / qMax(1, answered));
    if (answered != 2 * o.requests) std::printf("  WARNING: %d requests not answered\n", 2 * o.requests - answered);
    std::printf("RATIO radius_acct_%s %.3f\n", qPrintable(kind), seconds / floorSeconds);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--requests" && i + 1 < args.size())
            o.requests = args[++i].toInt();
        else if (args[i] == "--threads" && i + 1 < args.size())
            o.threads = args[++i].toInt();
        else if (args[i] == "--only" && i + 1 < args.size()) {
            const QString which = args[++i];
            o.pap = which == "pap";
            o.accounting = which == "acct";
        } else if (args[i] == "--driver" && i + 1 < args.size()) {
            o.driver = args[++i];
        } else if (args[i].startsWith("-")) {
            std::fprintf(stderr, "usage: radius_bench [--requests N] [--threads N] [--only pap|acct] "
                                 "[--driver sqlite|postgresql] [DSN ...]\n");
            return 2;
        } else
            o.dsns << args[i];
    }
    QTemporaryDir instance;
    qputenv("QRS_INSTANCE_DIR", instance.path().toUtf8());
    try {
        BenchSources sources;
        if (o.dsns.isEmpty()) {
            if (o.driver == "sqlite")
                o.dsns << sources.makeSqlite();
            else if (o.driver == "postgresql")
                o.dsns << sources.makePostgres();
            else
                o.dsns = sources.make();
        }
        std::vector<QByteArray> requests;
        Run floor;
        if (o.pap) {
            requests = makeRequests(o.requests);
            floor = echoFloor(requests);
            std::printf("echo floor: %d round trips in %.3f s: %.0f per second, %.1f us of CPU time each\n",
                        floor.answered, floor.seconds, floor.answered / floor.seconds, floor.cpuPerRequest * 1e6);
        }
        for (const QString& dsn : o.dsns) {
            if (o.pap) {
                benchOne(dsn, o, requests, floor);
            } else {
                populate(dsn, 0);
                configure(dsn);
            }
            if (o.accounting) benchAccounting(dsn, o);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "radius_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
