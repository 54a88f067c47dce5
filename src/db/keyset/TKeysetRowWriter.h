#pragma once
// Writes one row of a keyed statement's rowset back by its key: each written
// column to its own table, a delete to the first table of the FROM clause,
// all in one transaction, and only while the row's key matches exactly one
// row of each table and every shown value is still the one fetched. Also
// holds the statement on the main connection that reads rows by key.
#include "StmtHandle.h"
#include "TKeyset.h"

#include <QString>

#include <deque>
#include <vector>

#include <sql.h>
#include <sqlext.h>

struct ColumnBinding;
class TKeysetBuffer;
class TKeysetChecker;
class TKeysetParams;
class TKeysetQuery;

class TKeysetRowWriter {
public:
    // A row of the rowset: its values as shown (with the edits; SQL_IGNORE
    // leaves a column out), as fetched, and its exact values as read.
    struct Row {
        std::vector<ColumnBinding>& values;
        std::vector<ColumnBinding>& shadow;
        QByteArray* exact;  // none kept: null
        int index;
    };
    struct Outcome {
        bool written = false;
        SQLUSMALLINT status = SQL_ROW_SUCCESS;  // the row's status afterwards
        QString refusal;                        // why it was not even tried; empty none
    };
    // Key values bound as parameters, kept where the driver reads them until
    // the statement runs (a deque: addresses stay put as it grows).
    struct KeyParams {
        std::deque<QByteArray> values;
        std::deque<SQLLEN> lengths;
    };

    TKeysetRowWriter(const TKeysetQuery& query, TKeysetParams& params, TKeysetChecker& checker);

    // Writes (or with remove deletes) row, whose key is number idx of keys,
    // on main; owner names the statement in messages. Written, keys takes the
    // row's new key and the shadow what is stored now.
    Outcome write(SQLHDBC main, TKeyset& keys, qint64 idx, const Row& row, bool remove, const QString& owner);
    // The statement on main for work by key, allocated when needed and reset.
    SQLHSTMT work(SQLHDBC main);
    // Binds the non-NULL parts of key's columns cols from parameter no on; the next number.
    int bindKey(SQLHSTMT st, int no, const QList<TKeyset::Part>& key, const QList<int>& cols, KeyParams& params);
    // Rows of table key matches, locked where the database can.
    SQLLEN lockRow(SQLHDBC main, int table, const QList<TKeyset::Part>& key);
    // The row of the statement whose key is key, into s (one row deep); false when gone.
    bool readStored(SQLHDBC main, const QList<TKeyset::Part>& key, TKeysetBuffer& s);
    // Frees the statement.
    void close() { m_work.reset(); }

private:
    QString refuseNullKey(int table, const QList<TKeyset::Part>& key) const;

    const TKeysetQuery& m_query;
    TKeysetParams& m_params;
    TKeysetChecker& m_checker;
    StmtHandle m_work;
};
