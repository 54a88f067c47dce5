/*
 * Runs the qrsdb command line: run picks a sub-command by its first argument and returns its exit
 * status. The status is 0 on success, 1 on failure, 2 for a usage error after the usage text is
 * printed, and 3 when register-dsn finds the name used for another database. Each sub-command
 * parses its own arguments with parseOptions into a map from option name to values, and takes the
 * last value where it needs one. Passwords come from standard input, a numbered descriptor or
 * QRSDB_PASSWORD through passwordOption and readPassword. Commands that act on the instance's
 * database read the data source names and credentials from the AuthService settings before
 * connecting.
 */
#include "QrsDbCommand.h"

#include "InstanceDir.h"
#include "ConfigValues.h"
#include "DatabaseCopier.h"
#include "InstanceMove.h"
#include "SchemaInstaller.h"
#include "TConversionLog.h"
#include "TDataSourceDatabase.h"
#include "TDictionaryImport.h"
#include "TImportDatabase.h"
#include "THdbc.h"
#include "THenv.h"
#include "TNewReg.h"
#include "TUserImport.h"
#include "UserDataSource.h"

#include <QMap>

#include <odbcinst.h>

#include <cerrno>
#include <unistd.h>

// The data source name that move-to-postgresql registers when --name is missing; it is also joined
// into the usage text.
#define DEFAULT_PG_DSN "RADIUSPostgreSQL"

namespace {
// Options of one sub-command: "--name value" pairs; repeated names accumulate.
// Returns false with the offending argument when the list does not parse.
bool parseOptions(const QStringList& args, const QStringList& known, const QStringList& flags,
                  QMap<QString, QStringList>* opts, QString* bad)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // A flag takes no value and records an empty string, so callers test flags with contains.
        if (flags.contains(a)) {
            (*opts)[a] << QString();
            continue;
        }
        // Anything that is neither a flag nor a known option fails, a bare file name included,
        // which is why the import commands pass args.mid(1).
        if (!known.contains(a)) {
            *bad = QStringLiteral("unknown argument \"%1\"").arg(a);
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "--dsn --merge" names
        // the data source "--merge"; "--dsn A --dsn B" yields A and B, and callers use B.
        if (i + 1 >= args.size()) {
            *bad = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        (*opts)[a] << args.at(++i);
    }
    return true;
}

// The password from a descriptor (standard input is 0): up to the first line
// break or the end, never from the command line, where any local user sees it.
bool readPassword(int fd, QString* password, QString* bad)
{
    QByteArray data;
    char buf[256];
    for (;;) {
        // Reads in chunks until end of input, a line break, or more than 4096 bytes, so a writer
        // that keeps the descriptor open is not waited on once its first line arrives.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is tried again rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *bad = QStringLiteral("cannot read the password from descriptor %1").arg(fd);
            return false;
        }
        // End of input with nothing read gives an empty password and success.
        if (n == 0) break;
        data.append(buf, int(n));
        if (data.contains('\n') || data.size() > 4096) break;
    }
    const qsizetype eol = data.indexOf('\n');
    if (eol >= 0) data.truncate(eol);
    // One trailing CR is dropped as well: "pw\r\nrest" gives "pw".
    if (data.endsWith('\r')) data.chop(1);
    *password = QString::fromUtf8(data);
    return true;
}

// --password-stdin or --password-fd N, else QRSDB_PASSWORD; *given when one was.
bool passwordOption(const QMap<QString, QStringList>& o, QString* password, bool* given, QString* bad)
{
    *given = true;
    // --password-stdin wins when both options are given; either option sets *given to true, even
    // when the line read is empty.
    if (o.contains("--password-stdin")) return readPassword(0, password, bad);
    if (o.contains("--password-fd")) {
        bool ok = false;
        // The last --password-fd counts; "3x" and negative numbers are refused.
        const int fd = o.value("--password-fd").last().toInt(&ok);
        if (!ok || fd < 0) {
            *bad = QStringLiteral("--password-fd needs a descriptor number");
            return false;
        }
        return readPassword(fd, password, bad);
    }
    *given = qEnvironmentVariableIsSet("QRSDB_PASSWORD");
    *password = qEnvironmentVariable("QRSDB_PASSWORD");
    // Reached only without either option: *given follows whether QRSDB_PASSWORD is set, so a
    // variable that is set but empty counts as given, and an unset one yields an empty password.
    return true;
}

// usage prints this to the error stream and --help to the output stream; DEFAULT_PG_DSN is joined
// into it at compile time.
const char* const kUsage =
    "usage:\n"
    "  qrsdb create --dsn NAME [--user USER] [--password-stdin | --password-fd N]\n"
    "  qrsdb create --connect CONNECTION-STRING [--password-stdin | --password-fd N]\n"
    "  qrsdb register-dsn --dsn NAME --driver LIBRARY --database FILE [--option KEY=VALUE]...\n"
    "  qrsdb register-dsn --dsn NAME --driver LIBRARY --server HOST [--port PORT] --database NAME\n"
    "                     [--option KEY=VALUE]...\n"
    "  qrsdb copy --from-dsn A --to-dsn B [--from-user U] [--from-password-fd N]\n"
    "             [--to-user U] [--password-stdin | --password-fd N] [--merge | --replace]\n"
    "  qrsdb move-to-postgresql --host HOST [--port PORT] --database NAME --user USER\n"
    "             [--password-stdin | --password-fd N] [--name DSN] [--driver LIBRARY]\n"
    "             [--merge] [--dry-run] [--no-restart]\n"
    "  qrsdb move-to-postgresql --dsn NAME [--user USER] [--password-stdin | --password-fd N]\n"
    "             [--merge] [--dry-run] [--no-restart]\n"
    "  qrsdb show-database      (the RADIUS database the settings name)\n"
    "  qrsdb write-defaults --dir DIRECTORY\n"
    "  qrsdb instance-dir [--ensure]\n"
    "  qrsdb import-dictionary FILE [--dsn NAME]\n"
    "  qrsdb import-users FILE --format users|csv [--dsn NAME] [--password-stdin]\n"
    "import-users writes the lines in error to the conversion log; --dsn names the\n"
    "data source of both the logon names and the attributes. The database encryption password\n"
    "always comes from the settings, so passwords are stored as the services read them.\n"
    "register-dsn writes a system data source when run as root (the services read it\n"
    "under their own account), otherwise the user's own one, which takes precedence\n"
    "over a system data source of the same name. A data source of that name that\n"
    "names another database is left unchanged and the exit status is 3.\n"
    "  --database FILE        SQLite: the database file\n"
    "  --server HOST          PostgreSQL: host name, address or unix socket directory\n"
    "  --port PORT            PostgreSQL: TCP port (default 5432)\n"
    "  --database NAME        PostgreSQL: the database on that server\n"
    "copy copies every table of one RADIUS database into another (tables made when\n"
    "missing), one transaction per table, checking the row counts. It refuses a target\n"
    "that holds users unless --merge (add only the rows it lacks) or --replace.\n"
    "move-to-postgresql registers data source DSN (default " DEFAULT_PG_DSN ") for the\n"
    "PostgreSQL database, or takes the one named by --dsn, installs the tables, copies\n"
    "the instance's database into it, points the console's and the services' settings\n"
    "(NameDS, RADIUSDS and their user name and password) at it and restarts the running\n"
    "RADIUS services. On any failure before that nothing is switched.\n"
    "Passwords are read from standard input or descriptor N (one line), or taken from\n"
    "the environment variable QRSDB_PASSWORD; never from the command line.\n";
}  // namespace

// Prints the problem, when there is one, then the usage text, and returns 2, the usage-error
// status.
int QrsDbCommand::usage(const QString& problem)
{
    if (!problem.isEmpty()) err_ << "qrsdb: " << problem << "\n";
    err_ << kUsage;
    err_.flush();
    return 2;
}

int QrsDbCommand::run(const QStringList& args)
{
    // No arguments at all is a usage error with no problem line.
    if (args.isEmpty()) return usage(QString());
    const QString cmd = args.first();
    // The sub-command sees only the arguments that follow its name.
    const QStringList rest = args.mid(1);
    int rc = 2;
    if (cmd == QLatin1String("create")) rc = create(rest);
    else if (cmd == QLatin1String("register-dsn")) rc = registerDsn(rest);
    else if (cmd == QLatin1String("copy")) rc = copy(rest);
    else if (cmd == QLatin1String("move-to-postgresql")) rc = moveToPostgreSql(rest);
    else if (cmd == QLatin1String("show-database")) rc = showDatabase(rest);
    else if (cmd == QLatin1String("write-defaults")) rc = writeDefaults(rest);
    else if (cmd == QLatin1String("instance-dir")) rc = instanceDir(rest);
    else if (cmd == QLatin1String("import-dictionary")) rc = importDictionary(rest);
    else if (cmd == QLatin1String("import-users")) rc = importUsers(rest);
    else if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
        out_ << kUsage;
        rc = 0;
    } else
        rc = usage(QStringLiteral("unknown command \"%1\"").arg(cmd));
    // Both streams are flushed whatever the outcome, so nothing stays buffered when the caller
    // exits with rc.
    out_.flush();
    err_.flush();
    return rc;
}

int QrsDbCommand::create(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    // Checked before parsing, so a plain --password gets this reason instead of parseOptions'
    // unknown-argument message.
    if (args.contains(QStringLiteral("--password")))
        return usage(QStringLiteral("--password is not taken on the command line, where other users see it; "
                                    "give --password-stdin or --password-fd N"));
    if (!parseOptions(args, {"--dsn", "--user", "--password-fd", "--connect"}, {"--password-stdin"}, &o, &bad))
        return usage(bad);
    const bool byDsn = o.contains("--dsn"), byString = o.contains("--connect");
    // Exactly one of --dsn and --connect is needed; both together and neither are refused.
    if (byDsn == byString) return usage(QStringLiteral("create needs either --dsn or --connect"));
    if (byString && o.contains("--user"))
        return usage(QStringLiteral("--user goes with --dsn; put it in the connection string"));
    QString password;
    bool passwordGiven = false;
    if (!passwordOption(o, &password, &passwordGiven, &bad)) return usage(bad);

    SchemaInstaller installer;
    QString target;
    bool ok;
    if (byDsn) {
        target = QStringLiteral("data source \"%1\"").arg(o.value("--dsn").last());
        // Without --user the user name is empty, and the password is empty when none was given.
        ok = installer.installOnDataSource(o.value("--dsn").last(), o.value("--user").value(0), password);
    } else {
        // Name the database by its Database key; the rest may hold a password.
        target = QStringLiteral("the connection string's database");
        // Scans the semicolon-separated key=value parts, and only the Database value becomes the
        // label; a later Database key overrides an earlier one, and without any the generic label
        // stays.
        for (const QString& part : o.value("--connect").last().split(QLatin1Char(';'))) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
                target = part.mid(eq + 1).trimmed();
        }
        // Example: the password a}b;c is appended as ;PWD={a}}b;c}; an empty password appends
        // nothing, leaving whatever the string itself holds.
        QString connect = o.value("--connect").last();
        // Braces keep a password with ';' or '=' whole; '}' doubles inside them.
        if (passwordGiven && !password.isEmpty())
            connect += QStringLiteral(";PWD={%1}").arg(QString(password).replace(QLatin1Char('}'), QStringLiteral("}}")));
        ok = installer.installWithConnectionString(connect);
    }
    if (!ok) {
        err_ << "qrsdb: cannot create the RADIUS database in " << target << ":\n  " << installer.errorText()
             << "\n";
        return 1;
    }
    const SchemaInstaller::Report& r = installer.report();
    // When nothing was created, seeded or migrated, the command succeeds and names the database's
    // DBMS.
    if (!r.changed()) {
        out_ << "RADIUS database in " << target << " (" << r.dbms << ") is up to date.\n";
        return 0;
    }
    out_ << "RADIUS database in " << target << " (" << r.dbms << "):\n";
    if (!r.createdTables.isEmpty()) out_ << "  created tables: " << r.createdTables.join(", ") << "\n";
    if (!r.seededTables.isEmpty()) out_ << "  seeded: " << r.seededTables.join(", ") << "\n";
    if (!r.migratedColumns.isEmpty()) out_ << "  migrated columns: " << r.migratedColumns.join(", ") << "\n";
    return 0;
}

int QrsDbCommand::registerDsn(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args, {"--dsn", "--driver", "--database", "--server", "--port", "--option"}, {}, &o, &bad))
        return usage(bad);
    // --server is optional: without it the keys describe a database file.
    for (const char* need : {"--dsn", "--driver", "--database"})
        if (!o.contains(need)) return usage(QStringLiteral("register-dsn needs %1").arg(need));
    if (o.contains("--port") && !o.contains("--server")) return usage(QStringLiteral("--port goes with --server"));

    // Keys are written in this order; --server adds Servername and Port after Driver, with Port
    // 5432 when --port is missing.
    QList<QPair<QString, QString>> keys = {
        {"Description", "Quillmarsh RADIUS database"},
        {"Driver", o.value("--driver").last()},
    };
    if (o.contains("--server")) {
        keys.append({"Servername", o.value("--server").last()});
        keys.append({"Port", o.value("--port").value(0, QStringLiteral("5432"))});
    }
    keys.append({"Database", o.value("--database").last()});
    // Each --option becomes one more key, trimmed around the first '='; "=x" and text without '='
    // are refused, and "a=b=c" sets a to "b=c".
    for (const QString& kv : o.value("--option")) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0) return usage(QStringLiteral("--option needs KEY=VALUE, not \"%1\"").arg(kv));
        keys.append({kv.left(eq).trimmed(), kv.mid(eq + 1).trimmed()});
    }
    QString message;
    const auto outcome = UserDataSource::ensure(o.value("--dsn").last(), keys, &message);
    // Added, Repointed and AlreadyPresent print ensure's message and succeed.
    switch (outcome) {
    case UserDataSource::Outcome::Added:
    case UserDataSource::Outcome::Repointed:
    case UserDataSource::Outcome::AlreadyPresent: out_ << message << "\n"; return 0;
    // What was asked for is not what the data source names: not a success,
    // and the programs of this instance will not use its database.
    case UserDataSource::Outcome::PointsElsewhere: err_ << "qrsdb: warning: " << message << "\n"; return 3;
    // Failed, and any outcome not listed, print the message as an error and return 1.
    case UserDataSource::Outcome::Failed: break;
    }
    err_ << "qrsdb: " << message << "\n";
    return 1;
}

int QrsDbCommand::copy(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args, {"--from-dsn", "--to-dsn", "--from-user", "--to-user", "--from-password-fd", "--password-fd"},
                      {"--password-stdin", "--merge", "--replace"}, &o, &bad))
        return usage(bad);
    if (!o.contains("--from-dsn") || !o.contains("--to-dsn")) return usage(QStringLiteral("copy needs --from-dsn and --to-dsn"));
    // --merge and --replace choose how a target that holds users is treated; with neither, the
    // copier refuses such a target.
    if (o.contains("--merge") && o.contains("--replace")) return usage(QStringLiteral("give --merge or --replace, not both"));
    const QString fromDsn = o.value("--from-dsn").last(), toDsn = o.value("--to-dsn").last();
    // Case is ignored, so "Radius" and "RADIUS" count as the same source.
    if (fromDsn.compare(toDsn, Qt::CaseInsensitive) == 0) return usage(QStringLiteral("copy needs two different data sources"));
    QString toPassword, fromPassword;
    bool given = false;
    // The target's password comes from the usual options; the source's is read only from
    // --from-password-fd and is empty otherwise.
    if (!passwordOption(o, &toPassword, &given, &bad)) return usage(bad);
    if (o.contains("--from-password-fd")) {
        bool ok = false;
        const int fd = o.value("--from-password-fd").last().toInt(&ok);
        if (!ok || fd < 0) return usage(QStringLiteral("--from-password-fd needs a descriptor number"));
        if (!readPassword(fd, &fromPassword, &bad)) return usage(bad);
    }
    try {
        DatabaseCopier copier;
        // Called once for each copied table with its row counts; flushing shows progress while
        // later tables are still being copied.
        copier.onTable = [this](const DatabaseCopier::TableResult& r) {
            out_ << r.table << ": " << r.sourceRows << " rows, " << r.targetRows << " in the target\n";
            out_.flush();
        };
        DatabaseCopier::Options options;
        options.merge = o.contains("--merge");
        options.replace = o.contains("--replace");
        qint64 users = 0;
        // Only the refusal outcome is checked here; RawOdbcError is caught and reported below.
        if (copier.copyBetween({fromDsn, o.value("--from-user").value(0), fromPassword},
                               {toDsn, o.value("--to-user").value(0), toPassword}, options, &users)
            == DatabaseCopier::Outcome::RefusedTargetHasUsers) {
            err_ << "qrsdb: data source \"" << toDsn << "\" already holds " << users
                 << " users; give --merge to add the rows it lacks, or --replace to copy over them.\n";
            return 1;
        }
        // Tables the source lacks are listed, but they do not make the copy fail.
        if (!copier.skippedNote().isEmpty()) out_ << "not in the source: " << copier.skippedNote() << "\n";
    } catch (const RawOdbcError& e) {
        err_ << "qrsdb: " << e.text << "\n";
        return 1;
    }
    return 0;
}

int QrsDbCommand::moveToPostgreSql(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args, {"--host", "--port", "--database", "--user", "--dsn", "--name", "--driver", "--password-fd"},
                      {"--password-stdin", "--merge", "--dry-run", "--no-restart"}, &o, &bad))
        return usage(bad);
    const bool byDsn = o.contains("--dsn");
    // With --dsn the data source already exists, so the options that would describe a new one are
    // refused.
    if (byDsn && (o.contains("--host") || o.contains("--port") || o.contains("--database") || o.contains("--name")))
        return usage(QStringLiteral("--dsn names a data source made by hand; leave out --host, --port, --database and --name"));
    // --user is required in this form; with --dsn it is optional and empty when missing.
    if (!byDsn && (!o.contains("--host") || !o.contains("--database") || !o.contains("--user")))
        return usage(QStringLiteral("move-to-postgresql needs --host, --database and --user, or --dsn"));
    InstanceMove::Target target;
    bool given = false;
    if (!passwordOption(o, &target.password, &given, &bad)) return usage(bad);
    target.user = o.value("--user").value(0);
    if (byDsn) {
        target.dsn = o.value("--dsn").last();
    } else {
        // RADIUSPostgreSQL unless --name gives another name.
        target.dsn = o.value("--name").value(0, QStringLiteral(DEFAULT_PG_DSN));
        QString driver = o.value("--driver").value(0);
        if (driver.isEmpty()) {
            // The PostgreSQL driver as the driver manager knows it, by its library path.
            QByteArray buf(1024, '\0');
            const int n = SQLGetPrivateProfileString("PostgreSQL", "Driver", "", buf.data(), buf.size(), "odbcinst.ini");
            driver = n > 0 ? QString::fromUtf8(buf.constData()) : QString();
            if (driver.isEmpty()) {
                err_ << "qrsdb: no PostgreSQL ODBC driver is registered (odbcinst.ini section [PostgreSQL]); "
                        "install odbc-postgresql or give --driver LIBRARY\n";
                return 1;
            }
        }
        // A non-empty dsnKeys list makes InstanceMove register the data source; the --dsn path
        // leaves it empty, so --driver matters only here.
        target.dsnKeys = {{"Description", "Quillmarsh RADIUS database"},
                          {"Driver", driver},
                          {"Servername", o.value("--host").last()},
                          {"Port", o.value("--port").value(0, QStringLiteral("5432"))},
                          {"Database", o.value("--database").last()}};
    }
    InstanceMove::Options options;
    options.merge = o.contains("--merge");
    options.dryRun = o.contains("--dry-run");
    // --no-restart makes InstanceMove stop after the switch, before any service is restarted.
    options.restartServices = !o.contains("--no-restart");
    return InstanceMove(out_, err_).run(target, options);
}

int QrsDbCommand::showDatabase(const QStringList& args)
{
    if (!args.isEmpty()) return usage(QStringLiteral("show-database takes no arguments"));
    QString dsn;
    try {
        dsn = TNewReg(ConfigFamily::AuthService).ReadString(ConfigValues::RADIUSDS);
    } catch (const std::exception& e) {
        err_ << "qrsdb: cannot read the RADIUS data source setting: " << e.what() << "\n";
        return 1;
    }
    // The description is printed either way; the exit status is 1 when the named data source is
    // not configured.
    const TDataSourceDatabase db = TDataSourceDatabase::Of(dsn);
    out_ << "RADIUS database: data source \"" << dsn << "\", " << db.Description() << "\n";
    return db.Configured ? 0 : 1;
}

int QrsDbCommand::writeDefaults(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args, {"--dir"}, {}, &o, &bad)) return usage(bad);
    if (!o.contains("--dir")) return usage(QStringLiteral("write-defaults needs --dir"));
    QStringList written;
    QString error;
    // Each file written is listed; on failure only the error is printed.
    if (!SchemaInstaller::writeDefaultFiles(o.value("--dir").last(), &written, &error)) {
        err_ << "qrsdb: " << error << "\n";
        return 1;
    }
    for (const QString& f : written) out_ << "wrote " << f << "\n";
    return 0;
}

int QrsDbCommand::instanceDir(const QStringList& args)
{
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args, {}, {"--ensure"}, &o, &bad)) return usage(bad);
    // --ensure creates the directory first, and a failure there returns 1 without printing the
    // path.
    if (o.contains("--ensure")) {
        QString error;
        if (!InstanceDir::ensure(&error)) {
            err_ << "qrsdb: " << error << "\n";
            return 1;
        }
    }
    out_ << InstanceDir::path() << "\n";
    return 0;
}

int QrsDbCommand::importDictionary(const QStringList& args)
{
    // The dictionary file must come first, before any option.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage(QStringLiteral("import-dictionary needs the dictionary file"));
    QMap<QString, QStringList> o;
    QString bad;
    // The options follow the file name.
    if (!parseOptions(args.mid(1), {"--dsn"}, {}, &o, &bad)) return usage(bad);
    // The RADIUS data source and credentials the console and the services use,
    // unless another source is named.
    QString dsn, user, password;
    try {
        TNewReg reg(ConfigFamily::AuthService);
        dsn = reg.ReadString(ConfigValues::RADIUSDS);
        user = reg.ReadString(ConfigValues::RADIUSDSUserName);
        password = reg.ReadString(ConfigValues::RADIUSDSPassword);
    } catch (const std::exception& e) {
        // With --dsn a failed read is tolerated, and the user and password stay empty.
        if (!o.contains("--dsn")) {
            err_ << "qrsdb: cannot read the RADIUS data source setting: " << e.what() << "\n";
            return 1;
        }
    }
    // --dsn replaces only the data source; the user and password still come from the settings when
    // they could be read.
    if (o.contains("--dsn")) dsn = o.value("--dsn").last();

    THenv env;
    THdbc dbc(&env);
    dbc.SetHenv(&env);
    dbc.SetDataSource(dsn);
    dbc.SetUserName(user);
    dbc.SetPassword(password);
    TDictionaryImport import(&dbc);
    import.OwnerName = QStringLiteral("qrsdb");
    const bool ran = import.Run(args.first());
    const QString text = import.Report().Text();
    (ran ? out_ : err_) << text << "\n";
    // The report goes to the output stream when Run succeeded and to the error stream otherwise;
    // the exit status follows only the report's errors.
    return import.Report().HasErrors() ? 1 : 0;
}

int QrsDbCommand::importUsers(const QStringList& args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage(QStringLiteral("import-users needs the file to import"));
    QMap<QString, QStringList> o;
    QString bad;
    if (!parseOptions(args.mid(1), {"--dsn", "--format"}, {"--password-stdin"}, &o, &bad)) return usage(bad);
    const QString format = o.value("--format").value(0);
    if (format != QLatin1String("users") && format != QLatin1String("csv"))
        return usage(QStringLiteral("import-users needs --format users or --format csv"));

    // The sources, the logon-name table and the encryption password of the
    // settings: without them passwords would be stored under another key.
    QString radiusDs, nameDs, user, password;
    TImportDatabase::Settings settings;
    // Unlike import-dictionary, a failed read of the settings stops the command even with --dsn,
    // since the encryption password comes only from here.
    try {
        TNewReg reg(ConfigFamily::AuthService);
        radiusDs = reg.ReadString(ConfigValues::RADIUSDS);
        nameDs = reg.ReadString(ConfigValues::NameDS);
        settings.nameTable = reg.ReadString(ConfigValues::NameTable);
        settings.nameCol = reg.ReadString(ConfigValues::NameCol);
        user = reg.ReadString(ConfigValues::RADIUSDSUserName);
        password = reg.ReadString(ConfigValues::RADIUSDSPassword);
        settings.encryptionPassword = reg.ReadString(ConfigValues::EncryptionPassword);
    } catch (const std::exception& e) {
        err_ << "qrsdb: cannot read the settings: " << e.what() << "\n";
        return 1;
    }
    // --dsn points both the logon names and the attributes at one source.
    if (o.contains("--dsn")) radiusDs = nameDs = o.value("--dsn").last();
    // --password-stdin replaces only the connection password; the encryption password stays the
    // one from the settings.
    if (o.contains("--password-stdin") && !readPassword(0, &password, &bad)) return usage(bad);

    QStringList lines;
    QString error;
    // The whole file is read before connecting, so an unreadable file returns before any
    // connection is made.
    if (!TUserImport::ReadLines(args.first(), &lines, &error)) {
        err_ << "qrsdb: cannot read " << args.first() << ": " << error << "\n";
        return 1;
    }
    THenv env;
    THdbc radius(&env), names(&env);
    // Both handles share the environment and the credentials and differ only in their data
    // sources.
    for (THdbc* hdbc : {&radius, &names}) {
        hdbc->SetHenv(&env);
        hdbc->SetUserName(user);
        hdbc->SetPassword(password);
    }
    radius.SetDataSource(radiusDs);
    names.SetDataSource(nameDs);
    // One connection when both are the same source: one transaction covers both tables.
    TImportDatabase db(&radius, nameDs == radiusDs ? &radius : &names, settings);
    try {
        // A failure to connect is reported with status 1 before any line is imported.
        db.Connect();
    } catch (const std::exception& e) {
        err_ << "qrsdb: cannot connect to the RADIUS database: " << e.what() << "\n";
        return 1;
    }
    TUserImport import(db);
    // The lines that fail are collected in Errors, which is read below.
    if (format == QLatin1String("users")) import.ImportUsersFile(lines);
    else import.ImportCommaFile(lines);

    // Each failing line is printed in its Printable form and then written to the conversion log; a
    // log that cannot be written fails the command even when no line failed.
    for (const QString& line : import.Errors()) err_ << TConversionLog::Printable(line) << "\n";
    if (!TConversionLog::Write(import.Errors(), &error)) {
        err_ << "qrsdb: cannot write the conversion log " << TConversionLog::Path() << ": " << error << "\n";
        return 1;
    }
    out_ << "Imported " << args.first() << ": " << import.Errors().size() << " lines in the conversion log "
         << TConversionLog::Path() << "\n";
    // Status 1 when any line went to the log, 0 only when none did.
    return import.Errors().isEmpty() ? 0 : 1;
}
