#pragma once
// Copies every table of one RADIUS database into another whose tables the
// installer has made: one transaction per table, the row count checked before
// the commit, and the log identities moved past the copied request ids. The
// users' tables go last, so a copy that fails part-way leaves a target without
// users, which the next run accepts again.
#include "RawOdbcSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseCopier {
public:
    struct Options {
        bool merge = false;    // keep the target's rows and add what it lacks
        bool replace = false;  // empty a target that holds users and copy over it
    };
    struct TableResult {
        QString table;
        qint64 sourceRows = 0;
        qint64 targetRows = 0;  // after the copy
        qint64 inserted = 0;
    };
    enum class Outcome { Copied, RefusedTargetHasUsers };

    // The tables in the order they are copied.
    static QStringList tables();

    struct Endpoint {
        QString dsn, user, password;
    };
    // Creates the tables in `to` where missing, then copies as below. When
    // refused, *targetUsers gets the users the target holds.
    Outcome copyBetween(const Endpoint& from, const Endpoint& to, const Options& options, qint64* targetUsers);

    // Throws RawOdbcError on a failure of either side or a count that does not
    // match; tables committed before the failure stay in the target.
    Outcome copy(RawOdbcSession& from, RawOdbcSession& to, const Options& options);

    // Users (logon names) the target already holds.
    static qint64 userCount(RawOdbcSession& session);

    const QList<TableResult>& results() const { return results_; }
    QString skippedNote() const { return skipped_.isEmpty() ? QString() : skipped_.join(QStringLiteral(", ")); }
    std::function<void(const TableResult&)> onTable;  // after each committed table

private:
    TableResult copyTable(RawOdbcSession& from, RawOdbcSession& to, const QString& table, bool merge,
                          bool toPostgreSQL);

    QList<TableResult> results_;
    QStringList skipped_;  // tables the source does not have
};
