#pragma once
// Buffers for a statement run beside the keyed statement (its stream, a
// probe, a re-read by key): the result columns, then the hidden key columns
// as text, then the hidden exact values, rows rows deep, bound column-wise.
#include "ColumnBinding.h"

#include <QByteArray>

#include <vector>

class TKeysetQuery;

class TKeysetBuffer {
public:
    // Room for a real's 17 digits as text, with sign and exponent.
    static constexpr int kExactBytes = 40;

    // resultCols describes the statement's own columns (type and size).
    TKeysetBuffer(const std::vector<ColumnBinding>& resultCols, const TKeysetQuery& query, int rows);

    // Sets st's rowset size and binds every fixed column; long data is read
    // after the fetch (one row deep).
    SQLRETURN bind(SQLHSTMT st);
    // Whether b holds rows rows of query's columns, so a statement bound to it
    // can run again.
    static bool fits(const TKeysetBuffer* b, const TKeysetQuery& query, int rows);
    // The key of row srow in TKeyset's packed form, straight from the buffers.
    // A key value that filled its buffer raises: it may have been cut.
    void packKey(int srow, QByteArray& out) const;
    // The hidden exact values of row srow.
    QByteArray exactText(int srow) const;
    // A version of row's values in the first numCols of cols and its exact
    // values; never 0, which means "not read yet".
    static quint64 rowVersion(const std::vector<ColumnBinding>& cols, int numCols, int row, const QByteArray& exact);

    int rows = 0;
    SQLHSTMT handle = SQL_NULL_HSTMT;  // the statement bound; long data is read from it
    std::vector<ColumnBinding> cols;
    std::vector<SQLUSMALLINT> status;
    SQLULEN fetched = 0;

private:
    int m_numCols = 0;
    int m_keyCount = 0;
};
