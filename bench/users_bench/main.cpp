// Users benchmark: a logon-name table of 1,000,000 users with 3 attribute
// rows each, per data source, printed as raw figures and as
//
//   RATIO users_open_<driver>   the Logon Parameters tab opened again (its
//                               connection, the users' statement and the
//                               first user's attribute grid) against raw ODBC
//                               connecting for streaming and reading the first
//                               row of the same SELECT (goal: at most 5)
//   RATIO users_find_<driver>   Find of one user (its row and attribute grid)
//                               against a raw prepared SELECT of that user by
//                               its key (goal: at most 3), on the window's own
//                               logon-name connection, the two taking turns
//                               round by round: on a machine of two processors
//                               a round trip to one server process can cost
//                               eight times one to another, depending on where
//                               the scheduler places it, so both figures pay
//                               the same round trips
//   RATIO users_last_and_back_<driver>  moving to the last user and back to
//                               the first against a raw full scan of the SELECT
//   MEM users_rss_small_<driver> / users_rss_large_<driver>  process memory
//                               with the window open on 1,000 and on 1,000,000
//                               users after the move to the last one
//   MEM users_growth_<driver>   the difference (goal: under 64 MB)
//
// Usage: users_bench [--rows N] [--rounds N]; it makes a temporary SQLite
// database, a throwaway PostgreSQL cluster and a registry of its own.
#include "BenchSources.h"
#include "ConfigValues.h"
#include "Dialogs.h"
#include "RawOdbc.h"
#include "TForm6.h"
#include "THdbc.h"
#include "TLogonTab.h"
#include "TNewReg.h"
#include "TOEDBNavigator.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TRadOEDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

double timeMs(int rounds, const std::function<void()>& f)
{
    std::vector<double> runs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        runs.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

// Answers Find with the name set, and every box with its first button.
class BenchDialogs : public Dialogs {
public:
    QString name;
    int boxes = 0;
    int messageBox(QWidget*, const QString& text, const QString&, Icon, Buttons) override
    {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return Ok;
    }
    bool inputQuery(QWidget*, const QString&, const QString&, QString& value, bool) override
    {
        value = name;
        return true;
    }
};

QString userName(int n) { return QStringLiteral("user%1").arg(n, 7, 10, QLatin1Char('0')); }

void fillUsers(RawOdbc& raw, const QString& table, int rows, bool withAttributes, bool postgres)
{
    raw.exec(QStringLiteral("CREATE TABLE %1 (LOGONNAME VARCHAR(255) NOT NULL PRIMARY KEY, NameDescription VARCHAR(255))")
                 .arg(table));
    const QString name = postgres ? QStringLiteral("'user' || lpad(g::text, 7, '0')")
                                  : QStringLiteral("printf('user%07d', g)");
    const QString series = postgres ? QStringLiteral("generate_series(1, %1) g").arg(rows)
                                    : QStringLiteral("s");
    const QString with = postgres ? QString()
                                  : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) ")
                                        .arg(rows);
    raw.exec(with + QStringLiteral("INSERT INTO %1 (LOGONNAME, NameDescription) SELECT %2, 'User ' || g FROM %3")
                        .arg(table, name, series));
    if (!withAttributes) return;
    const struct {
        int id;
        const char* value;
    } atts[] = {{1, "'name'"}, {2, "'0123456789ABCDEF'"}, {6, "'2'"}};
    for (const auto& a : atts)
        raw.exec(with + QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                       "SELECT %1, %2, %3, 0, 0 FROM %4")
                            .arg(name)
                            .arg(a.id)
                            .arg(QLatin1String(a.value), series));
}

// Raw ODBC: a streaming connection and the first row of the users' SELECT;
// the same SELECT read to its end; one user by its key.
struct RawYardstick {
    RawOdbc& raw;
    QString dsn;
    bool postgres;

    SQLHDBC streamingConnection() { return raw.connectStreaming(dsn, postgres); }
    // Reads rows (all of them for -1) of sql on dbc.
    void read(SQLHDBC dbc, const QString& sql, int rows)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &st);
        const QByteArray q = sql.toUtf8();
        raw.check(SQLExecDirect(st, (SQLCHAR*)q.constData(), SQL_NTS), st, "select");
        char name[256], desc[256];
        SQLLEN ind[2];
        SQLBindCol(st, 1, SQL_C_CHAR, name, sizeof name, &ind[0]);
        SQLBindCol(st, 2, SQL_C_CHAR, desc, sizeof desc, &ind[1]);
        for (int i = 0; (rows < 0 || i < rows) && SQL_SUCCEEDED(SQLFetch(st)); ++i) {
        }
        SQLFreeStmt(st, SQL_DROP);
    }
    double firstRow(const QString& sql)
    {
        QElapsedTimer t;
        t.start();
        SQLHDBC dbc = streamingConnection();
        read(dbc, sql, 1);
        const double ms = t.nsecsElapsed() / 1e6;
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
        return ms;
    }
    double fullScan(const QString& sql)
    {
        SQLHDBC dbc = streamingConnection();
        QElapsedTimer t;
        t.start();
        read(dbc, sql, -1);
        const double ms = t.nsecsElapsed() / 1e6;
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
        return ms;
    }
    double oneUser(SQLHDBC dbc, const QString& table, const QString& name)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &st);
        const QByteArray q = QStringLiteral("SELECT LOGONNAME, NameDescription FROM %1 WHERE LOGONNAME = ?").arg(table).toUtf8();
        QByteArray value = name.toUtf8();
        SQLLEN len = value.size();
        char out[256];
        SQLLEN ind = 0;
        QElapsedTimer t;
        t.start();
        raw.check(SQLPrepare(st, (SQLCHAR*)q.constData(), SQL_NTS), st, "prepare");
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, value.data(), value.size(), &len);
        raw.check(SQLExecute(st), st, "execute");
        SQLBindCol(st, 1, SQL_C_CHAR, out, sizeof out, &ind);
        SQLFetch(st);
        const double ms = t.nsecsElapsed() / 1e6;
        SQLFreeStmt(st, SQL_DROP);
        return ms;
    }
};

struct WindowRun {
    double openMs = 0, findMs = 0, rawFindMs = 0, lookupMs = 0, lastAndBackMs = 0;
    qint64 rss = 0;
    bool ok = true;
};

void pointRegistryAt(const QString& dsn, const QString& table)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(QStringLiteral("ODBC"), QStringLiteral("NameDS"), dsn);
    reg.WriteString(QStringLiteral("ODBC"), QStringLiteral("RADIUSDS"), dsn);
    reg.WriteString(QStringLiteral("ODBC"), QStringLiteral("NameTable"), table);
    reg.WriteString(QStringLiteral("ODBC"), QStringLiteral("NameCol"), QStringLiteral("LOGONNAME"));
}

WindowRun runWindow(const QString& dsn, const QString& table, int rows, int rounds, BenchDialogs& dialogs,
                    RawYardstick& yard)
{
    pointRegistryAt(dsn, table);
    WindowRun out;
    TRadOEDM dm;
    TForm6 form(dm);
    form.show();
    form.ShowPage(ConsoleWindows::UsersPage::Logon);
    TLogonTab* tab = form.LogonTab;
    out.openMs = timeMs(rounds, [&] { tab->Reopen(); });
    out.ok = tab->LogonName() == userName(1);
    const QString wanted = userName(rows / 2 + 1);
    dialogs.name = wanted;
    std::vector<double> find, raw;
    for (int i = 0; i < rounds; ++i) {
        raw.push_back(yard.oneUser(tab->LogonNameHdbc->Handle(), table, wanted));
        find.push_back(timeMs(1, [&] { tab->FindClick(); }));
    }
    out.findMs = median(find);
    out.rawFindMs = median(raw);
    out.ok = out.ok && tab->LogonName() == wanted && dialogs.boxes == 0;
    // The lookup alone, without the attribute grid and the switch of statements.
    out.lookupMs = timeMs(rounds, [&] {
        tab->InsertExtHstmt->Execute();
        tab->InsertExtHstmt->FetchFirst();
    });
    tab->ReturnToBrowse();
    QElapsedTimer t;
    t.start();
    tab->OEDBNavigator1->BtnClick(nbLast);
    const bool atLast = tab->LogonName() == userName(rows);
    tab->OEDBNavigator1->BtnClick(nbFirst);
    out.lastAndBackMs = t.nsecsElapsed() / 1e6;
    out.ok = out.ok && atLast && tab->LogonName() == userName(1);
    tab->OEDBNavigator1->BtnClick(nbLast);
    out.rss = residentBytes();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A registry of its own: the run never touches the administrator's settings.
    QTemporaryDir instance;
    qputenv("QRS_INSTANCE_DIR", instance.path().toUtf8());
    QApplication app(argc, argv);
    int rows = 1000000, rounds = 21;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size()) rows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size()) rounds = args[++i].toInt();
    }
    BenchDialogs dialogs;
    Dialogs::setInstance(&dialogs);
    int rc = 0;
    try {
        BenchSources sources;
        for (const QString& dsn : sources.make()) {
            BenchSources::installSchema(dsn);
            RawOdbc raw(dsn);
            const bool postgres = raw.isPostgres();
            const QString driver = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            fillUsers(raw, QStringLiteral("USERS_SMALL"), 1000, false, postgres);
            fillUsers(raw, QStringLiteral("USERS_LARGE"), rows, true, postgres);
            // Settled as a database in use is: statistics read, the table
            // vacuumed and written out, so no background vacuum or checkpoint
            // runs during the measurements.
            if (postgres) {
                raw.exec("VACUUM ANALYZE");
                raw.exec("CHECKPOINT");
            }

            RawYardstick yard{raw, dsn, postgres};
            const QString select = QStringLiteral("SELECT LOGONNAME, NameDescription FROM USERS_LARGE ORDER BY LOGONNAME");
            const double rawFirst = timeMs(rounds, [&] { yard.firstRow(select); });
            const double rawScan = yard.fullScan(select);
            // For comparison only: the same on the connection that loaded the rows.
            const double rawFindLoader =
                timeMs(rounds, [&] { yard.oneUser(raw.dbc(), QStringLiteral("USERS_LARGE"), userName(rows / 2 + 1)); });

            const WindowRun small = runWindow(dsn, QStringLiteral("USERS_SMALL"), 1000, 1, dialogs, yard);
            const WindowRun large = runWindow(dsn, QStringLiteral("USERS_LARGE"), rows, rounds, dialogs, yard);
            const double rawFind = large.rawFindMs;
            if (!small.ok || !large.ok) {
                std::fprintf(stderr, "users_bench: the window did not show the expected users on %s\n", qPrintable(driver));
                rc = 1;
            }
            std::printf("%s: %d users; raw first row %.3f ms, raw find %.3f ms (%.3f ms on the loading connection), "
                        "raw full scan %.0f ms; tab opened %.3f ms, find %.3f ms (its lookup alone %.3f ms), last "
                        "user and back %.0f ms\n",
                        qPrintable(driver), rows, rawFirst, rawFind, rawFindLoader, rawScan, large.openMs, large.findMs,
                        large.lookupMs, large.lastAndBackMs);
            std::printf("RATIO users_open_%s %.3f\n", qPrintable(driver), large.openMs / rawFirst);
            std::printf("RATIO users_find_%s %.3f\n", qPrintable(driver), large.findMs / rawFind);
            std::printf("RATIO users_last_and_back_%s %.3f\n", qPrintable(driver), large.lastAndBackMs / rawScan);
            std::printf("MEM users_rss_small_%s %lld\n", qPrintable(driver), small.rss);
            std::printf("MEM users_rss_large_%s %lld\n", qPrintable(driver), large.rss);
            std::printf("MEM users_growth_%s %lld\n", qPrintable(driver), large.rss - small.rss);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "users_bench: %s\n", e.what());
        rc = 1;
    }
    Dialogs::setInstance(nullptr);
    return rc;
}
