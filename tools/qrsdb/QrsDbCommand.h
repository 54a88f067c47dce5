#pragma once
// The qrsdb command line:
//   qrsdb create --dsn NAME [--user U] [--password-stdin | --password-fd N]
//   qrsdb create --connect "Driver=...;Database=..."
//   qrsdb register-dsn --dsn NAME --driver LIBRARY (--database FILE | --server H [--port P] --database D)
//   qrsdb copy --from-dsn A --to-dsn B [--merge | --replace]
//   qrsdb move-to-postgresql (--host H [--port P] --database D --user U | --dsn NAME) [--dry-run]
//   qrsdb show-database
//   qrsdb write-defaults --dir DIR
//   qrsdb instance-dir [--ensure]
//   qrsdb import-dictionary FILE [--dsn NAME]
//   qrsdb import-users FILE --format users|csv [--dsn NAME] [--password-stdin]
// Exit status: 0 done (or nothing to do), 3 register-dsn left a data source
// naming another database unchanged, 1 failure or refusal (for import-dictionary:
// also a line skipped for a fault of the file; for import-users: also a line
// logged as an error), 2 wrong usage.
#include <QStringList>
#include <QTextStream>

class QrsDbCommand {
public:
    QrsDbCommand(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    int run(const QStringList& args);  // args without the program name

private:
    int create(const QStringList& args);
    int registerDsn(const QStringList& args);
    int copy(const QStringList& args);
    int moveToPostgreSql(const QStringList& args);
    int showDatabase(const QStringList& args);
    int writeDefaults(const QStringList& args);
    int instanceDir(const QStringList& args);
    int importDictionary(const QStringList& args);
    int importUsers(const QStringList& args);
    int usage(const QString& problem);

    QTextStream& out_;
    QTextStream& err_;
};
