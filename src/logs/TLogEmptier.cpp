/*
 * Builds and runs the bounded delete for one log: takeBound reads MAX(RequestID), and empty
 * deletes the rows up to that value through a prepared statement.
 */
#include "TLogEmptier.h"

#include "THstmt.h"

#include <sqlext.h>

QString TLogEmptier::statement(RadiusSchema::Log log)
{
    return RadiusSchema::logEmpty(log) + QStringLiteral(" And RequestID <= ?");
}

qint64 TLogEmptier::takeBound()
{
    THstmt stmt(nullptr);
    stmt.SetHdbc(m_hdbc);
    stmt.ExecSQL(QStringLiteral("SELECT MAX(RequestID) FROM ") + RadiusSchema::logTable(m_log));
    if (!stmt.FetchNext() || stmt.ColIsNull(1)) return 0;
    return stmt.ColString(1).toLongLong();
}

void TLogEmptier::empty(qint64 bound)
{
    THstmt stmt(nullptr);
    stmt.SetHdbc(m_hdbc);
    stmt.SetSQL(statement(m_log));
    stmt.Prepare();
    // The parameter points at this local, which stays alive through Execute; a bound of 0 deletes
    // nothing.
    SQLBIGINT value = bound;
    stmt.BindParamTyped(1, SQL_C_SBIGINT, &value, SQL_BIGINT);
    stmt.Execute();
}
