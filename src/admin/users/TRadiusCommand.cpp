/*
 * Runs SQL on a connection through short-lived statements and turns caught exceptions into
 * ERadiusError, preferring the connection's ODBC message. ExecAll wraps a batch in one transaction
 * that commits only after every statement ran.
 */
#include "TRadiusCommand.h"

#include "ERadiusError.h"
#include "TDbcTransaction.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <memory>

namespace {
const QString kOwner = QStringLiteral("Form6");

std::unique_ptr<THstmt> statement(THdbc* hdbc)
{
    auto st = std::make_unique<THstmt>(nullptr);
    st->SetHdbc(hdbc);
    st->SetOwnerName(kOwner);
    return st;
}
}  // namespace

void TRadiusCommand::fail(const std::exception& e)
{
    // An ERadiusError is rethrown as is so it is not wrapped twice; otherwise the connection's
    // error text is used when it matches the exception, else what().
    if (auto* r = dynamic_cast<const ERadiusError*>(&e)) throw *r;
    TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr;
    throw ERadiusError(err && err->GetErrorFor(e) ? err->ErrorMsg : QString::fromStdString(e.what()));
}

void TRadiusCommand::Exec(const QString& sql)
{
    auto st = statement(m_hdbc);
    try {
        st->ExecSQL(sql);
    } catch (const std::exception& e) {
        fail(e);
    }
}

void TRadiusCommand::ExecAll(const QStringList& statements)
{
    try {
        TDbcTransaction txn(m_hdbc, kOwner);
        auto st = statement(m_hdbc);
        try {
            for (const QString& sql : statements) st->ExecSQL(sql);
        } catch (const std::exception& e) {
            fail(e);  // the transaction rolls back on the way out
        }
        st->Release();
        txn.Commit();
    } catch (const ERadiusError&) {
        throw;
    } catch (const std::exception& e) {
        fail(e);
    }
}

QList<QStringList> TRadiusCommand::Rows(const QString& sql, int maxRows)
{
    QList<QStringList> rows;
    auto st = statement(m_hdbc);
    try {
        if (!st->ExecSQL(sql)) return rows;
        // A negative maxRows reads every row; FirstValue passes 1 to stop after the first. Columns
        // are numbered from 1.
        while ((maxRows < 0 || rows.size() < maxRows) && st->FetchNext()) {
            QStringList row;
            for (int c = 1; c <= st->NumCols(); ++c) row << st->ColString(c);
            rows << row;
        }
    } catch (const std::exception& e) {
        fail(e);
    }
    return rows;
}

std::optional<QString> TRadiusCommand::FirstValue(const QString& sql)
{
    const QList<QStringList> rows = Rows(sql, 1);
    if (rows.isEmpty() || rows.first().isEmpty()) return std::nullopt;
    return rows.first().first();
}
