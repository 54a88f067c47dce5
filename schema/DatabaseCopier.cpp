/*
 * copyBetween has the installer create the tables, then connects both data sources and calls copy,
 * which walks the fixed table list, skips tables the source lacks and passes each of the others to
 * copyTable. copyTable builds an INSERT from the columns both sides share, copies row by row
 * inside a transaction on each session, and commits only when the counts match. A mismatch or any
 * error throws, and the transactions roll back as the TableTransaction objects are destroyed.
 * results_ and skipped_ are rebuilt on every call to copy.
 */
#include "DatabaseCopier.h"

#include "SchemaInstaller.h"

#include <QRegularExpression>

namespace {
// Log tables whose RequestID the database assigns.
const QStringList kIdentityTables = {"ERRUSE2", "REQLOG", "ACCLOG", "CHALLOG2"};
// Tables without a key: a merge appends to them.
const QStringList kUnkeyedTables = {"SSTIME", "ACLOSEDB"};
const char kIdentityColumn[] = "RequestID";

qint64 countRows(RawOdbcSession& s, const QString& table)
{
    return s.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Column names come from the databases' own catalogues; anything but a plain
// identifier is refused rather than put into a statement.
const QString& plainName(const QString& name)
{
    // For example, ACCT_ID passes, while "User Name" or a name with a quote is refused with an
    // exception.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) throw RawOdbcError(QStringLiteral("Unexpected column name \"%1\"").arg(name));
    return name;
}

// Ends the transaction it opened unless it was committed.
struct TableTransaction {
    RawOdbcSession& session;
    bool done = false;
    explicit TableTransaction(RawOdbcSession& s) : session(s) { session.setAutoCommit(false); }
    void commit()
    {
        session.commit();
        done = true;
        session.setAutoCommit(true);
    }
    ~TableTransaction()
    {
        if (done) return;
        session.rollback();
        // A failure here is swallowed, because an exception leaving a destructor during unwinding
        // would end the program.
        try {
            session.setAutoCommit(true);
        } catch (const RawOdbcError&) {
        }
    }
};
}  // namespace

QStringList DatabaseCopier::tables()
{
    return {"VENDOR",  "ATTDB",  "ATTVALUE", "OLDATTDB", "ATTGRP", "ATTGRPDT", "NAS",     "ERRUSE2",
            "REQLOG",  "ACCLOG", "CHALLOG2", "SSTIME",   "ACLOSEDB", "ACCTOPEN", "ATTUSEDB", "LOGONAME"};
}

DatabaseCopier::Outcome DatabaseCopier::copyBetween(const Endpoint& from, const Endpoint& to, const Options& options,
                                                    qint64* targetUsers)
{
    SchemaInstaller installer;
    if (!installer.installOnDataSource(to.dsn, to.user, to.password))
        throw RawOdbcError(
            QStringLiteral("cannot create the RADIUS tables in \"%1\": %2").arg(to.dsn, installer.errorText()));
    RawOdbcSession source, target;
    source.connectDataSource(from.dsn, from.user, from.password);
    target.connectDataSource(to.dsn, to.user, to.password);
    const Outcome outcome = copy(source, target, options);
    // The users are counted only on a refusal, and only when the caller passed somewhere to put
    // the count.
    if (outcome == Outcome::RefusedTargetHasUsers && targetUsers) *targetUsers = userCount(target);
    return outcome;
}

qint64 DatabaseCopier::userCount(RawOdbcSession& session) { return countRows(session, QStringLiteral("LOGONAME")); }

DatabaseCopier::Outcome DatabaseCopier::copy(RawOdbcSession& from, RawOdbcSession& to, const Options& options)
{
    results_.clear();
    skipped_.clear();
    // A plain copy into a target that already holds logon names is refused before anything is
    // written; merge or replace lets it go on.
    if (!options.merge && !options.replace && userCount(to) > 0) return Outcome::RefusedTargetHasUsers;
    const bool toPostgreSQL =
        SchemaInstaller::dialectFor(to.dbmsName()) == SchemaInstaller::Dialect::PostgreSQL;
    const QStringList present = from.tableNames();
    for (const QString& table : tables()) {
        if (!containsName(present, table)) {
            skipped_ << table;
            continue;
        }
        results_ << copyTable(from, to, table, options.merge, toPostgreSQL);
        // onTable runs only after copyTable has committed; a throw skips it and every later table.
        if (onTable) onTable(results_.last());
    }
    return Outcome::Copied;
}

DatabaseCopier::TableResult DatabaseCopier::copyTable(RawOdbcSession& from, RawOdbcSession& to, const QString& table,
                                                      bool merge, bool toPostgreSQL)
{
    // WHERE 1 = 0 returns no rows, so describing the query yields only each side's column list.
    const QString probe = QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table);
    QStringList sourceNames;
    for (const RawOdbcSession::Column& c : from.describe(probe)) sourceNames << c.name;
    const bool identity = kIdentityTables.contains(table);
    // A merge lets the target number appended log rows after its own.
    QList<RawOdbcSession::Column> params;
    QStringList names;
    // The columns come from the target's description, so the bound types and sizes are the
    // target's, and a column that only one side has is left out.
    for (const RawOdbcSession::Column& c : to.describe(probe)) {
        if (!containsName(sourceNames, c.name)) continue;
        if (merge && identity && c.name.compare(QLatin1String(kIdentityColumn), Qt::CaseInsensitive) == 0) continue;
        params << c;
        names << plainName(c.name);
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), marks.join(", "));
    // In a merge, rows of keyed tables that clash with a target row are dropped instead of failing
    // the copy; unkeyed tables and log tables, whose ids are left out, are appended to.
    if (merge && !identity && !kUnkeyedTables.contains(table)) insert += QStringLiteral(" ON CONFLICT DO NOTHING");

    TableResult r;
    r.table = table;
    // The source is read in one transaction too, so rows a service writes
    // meanwhile neither break the count nor go half-copied.
    TableTransaction reading(from);
    // writing is declared after reading, so it is destroyed first: on a throw the target rolls
    // back before the source's read transaction ends, and the read transaction itself is never
    // committed.
    TableTransaction writing(to);
    r.sourceRows = countRows(from, table);
    const qint64 before = merge ? countRows(to, table) : 0;
    if (!merge) to.exec(QStringLiteral("DELETE FROM %1").arg(table));
    auto statement = to.prepare(insert, params);
    from.forEachRow(QStringLiteral("SELECT %1 FROM %2").arg(names.join(", "), table),
                    [&](const RawOdbcSession::Row& row) { r.inserted += qMax<SQLLEN>(0, statement->execute(row)); });
    statement.reset();
    r.targetRows = countRows(to, table);
    // For example, a merge into a table of 10 rows that inserted 5 must end at 15; a plain copy
    // must end with as many rows, and have made as many inserts, as the source has rows.
    const qint64 expected = merge ? before + r.inserted : r.sourceRows;
    if (r.targetRows != expected || (!merge && r.inserted != r.sourceRows))
        throw RawOdbcError(QStringLiteral("%1: the source has %2 rows, the target has %3 after the copy; nothing of "
                                          "this table was kept")
                               .arg(table)
                               .arg(r.sourceRows)
                               .arg(r.targetRows));
    // The sequence is set to MAX(RequestID)+1 with is_called false, so after ids up to 42 the next
    // row gets 43; an empty table gives 1.
    if (identity && toPostgreSQL)
        to.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                 "(SELECT COALESCE(MAX(%2), 0) + 1 FROM %3), false)")
                      .arg(table.toLower(), QString::fromLatin1(kIdentityColumn).toLower(), table));
    writing.commit();
    return r;
}
