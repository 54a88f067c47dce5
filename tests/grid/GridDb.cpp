/*
 * Gives grid tests one data source with its own environment and connection, both owned by owner
 * and linked environment first, then source. fillNumbered inserts rows 1..n with NAME "n" plus the
 * number, in each driver's dialect; failureText appends the environment's pending SQLSTATE and
 * message to an exception's text.
 */
#include "GridDb.h"

#include "THdbc.h"
#include "THenv.h"
#include "TODBCError.h"

GridDb::GridDb(TestDriver d, const QString& name, const QMap<QString, QString>& options) : driver(d)
{
    dsn = TestEnv::makeDsn(d, name, options);
    env = new THenv(&owner);
    dbc = new THdbc(&owner);
    dbc->SetHenv(env);
    dbc->SetDataSource(dsn);
}

GridDb::~GridDb()
{
    dbc->Release();
}

void GridDb::fillNumbered(const QString& table, int n) const
{
    if (driver == TestDriver::SQLite)
        exec(QStringLiteral("WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < %1) "
                            "INSERT INTO %2 (ID, NAME) SELECT x, 'n' || x FROM g")
                 .arg(n)
                 .arg(table));
    else
        exec(QStringLiteral("INSERT INTO %2 (ID, NAME) SELECT g, 'n' || g FROM generate_series(1, %1) g").arg(n).arg(table));
}

QString GridDb::failureText(const std::exception& e) const
{
    TODBCError* err = env->Error();
    const QString diag = err->GetError() ? err->SqlState + ": " + err->ErrorMsg : QString();
    return QString::fromUtf8(e.what()) + ' ' + diag;
}
