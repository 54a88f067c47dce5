/*
 * Lays out one column-wise buffer per result column, key column and exact column, binds them to a
 * statement and reads rows back out of them. After a fetch, packKey turns a row's key into
 * TKeyset's packed bytes, exactText gathers the exact values, and rowVersion hashes the result
 * columns together with those exact values into the row's version. fits tells whether an existing
 * buffer can be bound to another statement of the same query.
 */
#include "TKeysetBuffer.h"

#include "ODBCOther.h"
#include "TKeysetQuery.h"

#include <sqlext.h>

#include <algorithm>

TKeysetBuffer::TKeysetBuffer(const std::vector<ColumnBinding>& resultCols, const TKeysetQuery& query, int n)
    : rows(n), m_numCols(query.numCols()), m_keyCount(int(query.keyCols().size()))
{
    const auto add = [&](SQLSMALLINT ctype, SQLSMALLINT sqlType, int elementSize, SQLLEN bufferLength, bool isLong) {
        ColumnBinding b;
        b.CType = ctype;
        b.SqlType = sqlType;
        b.ElementSize = elementSize;
        b.BufferLength = bufferLength;
        b.Long = isLong;
        // The layout is column-wise: row r's value starts at r * elementSize in its column's
        // buffer, so 100 rows of 8-byte values take 800 bytes.
        b.Buffer.assign(size_t(elementSize) * size_t(n), 0);
        b.Indicators.assign(size_t(n), 0);
        cols.push_back(std::move(b));
    };
    // The count reserved is the keyedColumns() total, the same count fits compares against.
    cols.reserve(size_t(query.keyedColumns()));
    for (int c = 0; c < m_numCols; ++c) {
        const ColumnBinding& u = resultCols[size_t(c)];
        add(u.CType, u.SqlType, u.ElementSize, u.BufferLength, u.Long);
    }
    for (const TKeysetQuery::KeyCol& k : query.keyCols()) add(SQL_C_CHAR, k.sqlType, k.bufSize, k.bufSize, false);
    for (qsizetype i = 0; i < query.exactCols().size(); ++i)
        add(SQL_C_CHAR, SQL_VARCHAR, kExactBytes, kExactBytes, false);
    status.assign(size_t(n), 0);
}

SQLRETURN TKeysetBuffer::bind(SQLHSTMT st)
{
    handle = st;
    SQLRETURN rc = SQLSetStmtOption(st, SQL_ROWSET_SIZE, SQLULEN(rows));
    if (!SQL_SUCCEEDED(rc)) return rc;
    for (size_t c = 0; c < cols.size(); ++c) {
        // Long columns stay unbound and are read row by row through the handle kept above; they
        // still hold a place in cols, so statement column c+1 matches cols[c].
        if (cols[c].Long) continue;
        rc = SQLBindCol(st, SQLUSMALLINT(c + 1), cols[c].CType, cols[c].Buffer.data(), cols[c].BufferLength,
                        cols[c].Indicators.data());
        if (!SQL_SUCCEEDED(rc)) return rc;
    }
    return SQL_SUCCESS;
}

bool TKeysetBuffer::fits(const TKeysetBuffer* b, const TKeysetQuery& query, int rows)
{
    // Only the row depth and the column count are compared, not column types or sizes.
    return b && b->rows == rows && b->cols.size() == size_t(query.keyedColumns());
}

void TKeysetBuffer::packKey(int srow, QByteArray& out) const
{
    out.clear();
    for (int k = 0; k < m_keyCount; ++k) {
        // Key columns follow the result columns in cols.
        const ColumnBinding& b = cols[size_t(m_numCols + k)];
        const SQLLEN ind = b.Indicators[size_t(srow)];
        qint32 len = -1;
        const char* e = static_cast<const char*>(b.Element(srow));
        if (ind != SQL_NULL_DATA) {
            // When the driver reports no total, the length is found by looking for the terminator
            // within the element.
            const SQLLEN n = ind == SQL_NO_TOTAL ? SQLLEN(qstrnlen(e, size_t(b.ElementSize))) : ind;
            // A text that fills its element leaves no room for a terminator, so it may have been
            // cut; a 48-byte element holds keys up to 47 bytes.
            if (n >= b.ElementSize) throw ODBCOther(QStringLiteral("A key value is too long for the grid."));
            len = qint32(n);
        }
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        // The layout matches TKeyset::pack, so appendPacked can store the output unchanged; an
        // empty value writes only its length, 0.
        if (len > 0) out.append(e, len);
    }
}

QByteArray TKeysetBuffer::exactText(int srow) const
{
    QByteArray out;
    for (size_t i = size_t(m_numCols + m_keyCount); i < cols.size(); ++i) {
        const ColumnBinding& b = cols[i];
        const char* e = static_cast<const char*>(b.Element(srow));
        if (b.Indicators[size_t(srow)] == SQL_NULL_DATA) out.append('\1');  // apart from an empty text
        else out.append(e, qsizetype(qstrnlen(e, size_t(b.ElementSize))));
        // Each value ends in a zero byte: "1.5" followed by a null gives 1.5 \0 \1 \0.
        out.append('\0');
    }
    return out;
}

quint64 TKeysetBuffer::rowVersion(const std::vector<ColumnBinding>& cols, int numCols, int row,
                                  const QByteArray& exact)
{
    // Each byte is folded in by an xor and then a multiply, starting from a fixed seed.
    quint64 h = 1469598103934665603ULL;
    auto mix = [&](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= quint8(p[i]);
            h *= 1099511628211ULL;
        }
    };
    for (int c = 0; c < numCols; ++c) {
        const ColumnBinding& b = cols[size_t(c)];
        const SQLLEN ind = b.Indicators[size_t(row)];
        // The indicator enters the hash only for a null, so a null hashes differently from an
        // empty or zero value.
        mix(reinterpret_cast<const char*>(&ind), ind == SQL_NULL_DATA ? sizeof ind : 0);
        if (ind == SQL_NULL_DATA) continue;
        const char* e = static_cast<const char*>(b.Element(row));
        // Long data is hashed over its indicator length; text up to its terminator, so leftover
        // bytes from an earlier row do not count; other types over their whole element.
        if (b.Long)
            mix(e, size_t(std::max<SQLLEN>(ind, 0)));
        else
            mix(e, b.CType == SQL_C_CHAR ? qstrnlen(e, size_t(b.ElementSize)) : size_t(b.ElementSize));
        // A separator after each non-null value means moving bytes between neighbouring texts
        // changes the hash.
        mix("|", 1);
    }
    // The exact values count too, so a change only in a real's last digits changes the version.
    mix(exact.constData(), size_t(exact.size()));
    // 0 means not read yet, so a hash of 0 becomes 1.
    return h ? h : 1;
}
