// Import benchmark: a users file of 100,000 users (a password and two reply
// items each) and a comma-delimited file of 100,000 users, per data source,
// printed as raw figures and as
//
//   RATIO import_users_file_<driver>  the users file imported (parsing, the
//                                     look-ups, encryption, batches with their
//                                     per-line error isolation) against raw
//                                     prepared inserts of the same rows in one
//                                     transaction (goal: at most 1.5)
//   RATIO import_comma_file_<driver>  the same for the comma-delimited file
//
// Usage: import_bench [--users N] [--rounds N]; it makes a temporary SQLite
// database and a throwaway PostgreSQL cluster.
#include "BenchSources.h"
#include "RawOdbc.h"
#include "StoredForm.h"
#include "THdbc.h"
#include "THenv.h"
#include "TImportDatabase.h"
#include "TUserImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Both the expected password rows and the import's settings use this one key, so the raw yardstick
// and the import encrypt with the same key.
const QString Key = QStringLiteral("bench-encryption-key");

// One ATTUSEDB row as the yardstick writes it; rawInsert writes AttOrder as 0 for every row, since
// it never changes the bound order value.
struct Row {
    QString user;
    int attId;
    QString value;
    int required;
};

// Lines are the file text given to the import. Users holds each name once, in line order. Rows
// holds each user's stored rows contiguously, in that same order, which rawInsert's row cursor
// depends on.
struct Workload {
    QStringList lines;
    QStringList users;
    std::vector<Row> rows;  // as stored: passwords encrypted, value names mapped
};

// Each user gives three lines and three rows: attribute 2 holds the encrypted password with
// required 1, and attributes 6 and 7 hold "2" and "1" with required 0. For example, i = 42 gives
// "user0000042" with password "pw-42", because the number is zero-padded to seven digits.
Workload usersFile(int users)
{
    Workload w;
    for (int i = 0; i < users; ++i) {
        const QString user = QStringLiteral("user%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString password = QStringLiteral("pw-%1").arg(i);
        w.lines << user + QStringLiteral("\tPassword = \"") + password + QLatin1Char('"')
                << QStringLiteral("\tService-Type = Framed-User,") << QStringLiteral("\tFramed-Protocol = PPP");
        w.users << user;
        w.rows.push_back({user, 2, EncryptAttributeValue(password, Key), 1});
        w.rows.push_back({user, 6, QStringLiteral("2"), 0});
        w.rows.push_back({user, 7, QStringLiteral("1"), 0});
    }
    return w;
}

// Each user gives one "name,password" line and a single encrypted password row. The "csv" prefix
// keeps these names apart from the users-file names.
Workload commaFile(int users)
{
    Workload w;
    for (int i = 0; i < users; ++i) {
        const QString user = QStringLiteral("csv%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString password = QStringLiteral("pw-%1").arg(i);
        w.lines << user + QLatin1Char(',') + password;
        w.users << user;
        w.rows.push_back({user, 2, EncryptAttributeValue(password, Key), 1});
    }
    return w;
}

// Copies the UTF-8 bytes and a terminating NUL into a bound buffer. The text must encode to at
// most 255 bytes, because the buffers it fills are 256 bytes.
void put(char* buffer, const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::memcpy(buffer, b.constData(), size_t(b.size()));
    buffer[b.size()] = '\0';
}

// The yardstick: the same rows with two prepared inserts in one transaction.
double rawInsert(RawOdbc& raw, const Workload& w)
{
    SQLHDBC dbc = raw.dbc();
    QElapsedTimer t;
    // The timer starts before autocommit is switched off and before the prepares, so set-up and
    // the final commit count toward the yardstick time.
    t.start();
    // With autocommit off, every insert below joins one transaction, which ends at the explicit
    // commit.
    raw.check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0), SQL_NULL_HSTMT,
              "autocommit off");
    SQLHSTMT logon = SQL_NULL_HSTMT, row = SQL_NULL_HSTMT;
    SQLAllocStmt(dbc, &logon);
    SQLAllocStmt(dbc, &row);
    raw.check(SQLPrepare(logon, (SQLCHAR*)"INSERT INTO LOGONAME (LOGONNAME) VALUES (?)", SQL_NTS), logon, "prepare");
    raw.check(SQLPrepare(row, (SQLCHAR*)"INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                        "VALUES (?, ?, ?, ?, ?)",
                         SQL_NTS),
              row, "prepare");
    // These buffers are bound once. Each SQLExecute reads whatever they hold at that moment, so
    // the loop only rewrites their contents.
    char name[256], value[256];
    SQLINTEGER attId = 0, order = 0, required = 0;
    // SQL_NTS makes the driver read each string up to its NUL. The integers are fixed-size, so
    // their indicator is 0.
    SQLLEN nts = SQL_NTS, zero = 0;
    SQLBindParameter(logon, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, 256, &nts);
    SQLBindParameter(row, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, name, 256, &nts);
    SQLBindParameter(row, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &attId, 0, &zero);
    SQLBindParameter(row, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, value, 256, &nts);
    SQLBindParameter(row, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &order, 0, &zero);
    SQLBindParameter(row, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &required, 0, &zero);
    size_t r = 0;
    for (const QString& user : w.users) {
        put(name, user);
        raw.check(SQLExecute(logon), logon, "logon insert");
        // The row cursor r carries over from one user to the next and stops at the first row of
        // another user. With the users file, user0000000 takes rows 0 to 2 and the next user
        // starts at row 3.
        for (; r < w.rows.size() && w.rows[r].user == user; ++r) {
            attId = w.rows[r].attId;
            required = w.rows[r].required;
            put(value, w.rows[r].value);
            raw.check(SQLExecute(row), row, "row insert");
        }
    }
    raw.check(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_NULL_HSTMT, "commit");
    // Autocommit is switched back on so that later statements on this same connection, such as
    // empty(), commit on their own.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0);
    SQLFreeStmt(logon, SQL_DROP);
    SQLFreeStmt(row, SQL_DROP);
    // Converts nanoseconds to milliseconds.
    return t.nsecsElapsed() / 1e6;
}

// The import as the window and qrsdb run it: lines in, rows out, errors logged.
double imported(const QString& dsn, const Workload& w, bool usersFormat, int* errors)
{
    THenv env;
    THdbc hdbc(&env);
    hdbc.SetHenv(&env);
    hdbc.SetDataSource(dsn);
    TImportDatabase::Settings settings;
    settings.encryptionPassword = Key;
    QElapsedTimer t;
    // The timed span includes building TImportDatabase and its Connect. The raw yardstick, by
    // contrast, runs on a connection that is already open.
    t.start();
    TImportDatabase db(&hdbc, &hdbc, settings);
    db.Connect();
    TUserImport import(db);
    if (usersFormat) import.ImportUsersFile(w.lines);
    else import.ImportCommaFile(w.lines);
    const double ms = t.nsecsElapsed() / 1e6;
    *errors = int(import.Errors().size());
    if (*errors) std::fprintf(stderr, "import_bench: first error: %s\n", qPrintable(import.Errors().first()));
    return ms;
}

// Clears both tables, attribute rows first, so that every timed run inserts the same keys into
// empty tables.
void empty(RawOdbc& raw)
{
    raw.exec(QStringLiteral("DELETE FROM ATTUSEDB"));
    raw.exec(QStringLiteral("DELETE FROM LOGONAME"));
}
}  // namespace

int main(int argc, char** argv)
{
    // The temporary directory is exported as QRS_INSTANCE_DIR before the application object
    // exists. It lives until main returns.
    QTemporaryDir instance;
    qputenv("QRS_INSTANCE_DIR", instance.path().toUtf8());
    QCoreApplication app(argc, argv);
    // Unknown arguments are ignored. toInt gives 0 for non-numeric text, so "--rounds x" runs no
    // rounds, both times stay at 1e300, and the ratio prints 1.000.
    int users = 100000, rounds = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--users" && i + 1 < args.size()) users = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size()) rounds = args[++i].toInt();
    }
    int rc = 0;
    try {
        // Both workloads, including every password encryption, are built before any timing starts
        // and are reused for each data source.
        const struct {
            const char* name;
            Workload work;
            bool usersFormat;
        } loads[] = {{"users_file", usersFile(users), true}, {"comma_file", commaFile(users), false}};
        BenchSources sources;
        for (const QString& dsn : sources.make()) {
            BenchSources::installSchema(dsn);
            RawOdbc raw(dsn);
            const QString driver = raw.isPostgres() ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            for (const auto& load : loads) {
                // The best of each, the two taking turns, on an emptied table each time.
                double rawMs = 1e300, importMs = 1e300;
                int errors = 0;
                for (int round = 0; round < rounds; ++round) {
                    empty(raw);
                    rawMs = std::min(rawMs, rawInsert(raw, load.work));
                    empty(raw);
                    importMs = std::min(importMs, imported(dsn, load.work, load.usersFormat, &errors));
                    // Only ATTUSEDB is counted: 3N rows are expected for the users file and N for
                    // the comma file. A mismatch or any import error sets rc to 1, but the rounds
                    // go on.
                    const int stored = raw.scalar(QStringLiteral("SELECT COUNT(*) FROM ATTUSEDB")).toInt();
                    if (errors || stored != int(load.work.rows.size())) {
                        std::fprintf(stderr, "import_bench: %s on %s stored %d rows of %d with %d errors\n", load.name,
                                     qPrintable(driver), stored, int(load.work.rows.size()), errors);
                        rc = 1;
                    }
                }
                std::printf("%s: %s of %d users (%d rows): raw inserts %.0f ms, import %.0f ms\n", qPrintable(driver),
                            load.name, users, int(load.work.rows.size()), rawMs, importMs);
                // For example, an import of 900 ms against raw inserts of 600 ms prints 1.500.
                std::printf("RATIO import_%s_%s %.3f\n", load.name, qPrintable(driver), importMs / rawMs);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_bench: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
