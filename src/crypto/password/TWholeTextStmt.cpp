/*
 * An ODBC statement that reads and writes whole text values. BindCols widens each character
 * binding so that a full value fits, and records every column's size. ColWholeText reads row 0 of
 * a bound character column, tells truncation apart from the full value, and keeps NULL distinct
 * from an empty string. PutWholeText writes UTF-8 into the bound buffer for a positioned update.
 * When it cannot, it marks the column to be ignored, so a value is never written cut short.
 */
#include "TWholeTextStmt.h"

#include "TValueText.h"

#include <algorithm>
#include <cstring>

namespace {
// A character holds up to 4 bytes of UTF-8; columns beyond this many characters
// are bound at this size (more than any stored password needs).
constexpr SQLULEN kMaxBoundChars = 16384;
// This is the worst-case UTF-8 size of one character, used to size each widened buffer.
constexpr int kBytesPerChar = 4;

bool isFixedChar(SQLSMALLINT sqlType) { return sqlType == SQL_CHAR || sqlType == SQL_WCHAR; }

// A value that cannot be written leaves its column out of the update.
bool leaveOut(ColumnBinding& col)
{
    col.Indicators[0] = SQL_IGNORE;
    return false;
}
}  // namespace

TWholeTextStmt::TWholeTextStmt(QObject* owner) : THstmt(owner) {}

void TWholeTextStmt::BindCols()
{
    THstmt::BindCols();
    // A size is recorded for every column, bound or not, and is 0 when the driver reports none.
    m_columnSizes.assign(size_t(m_numCols), 0);
    for (int c = 1; c <= m_numCols; ++c) {
        ColumnBinding& col = m_columns[size_t(c - 1)];
        SQLLEN size = 0;
        Checked(SQLColAttributes(m_handle, SQLUSMALLINT(c), SQL_COLUMN_PRECISION, nullptr, 0, nullptr, &size));
        m_columnSizes[size_t(c - 1)] = size > 0 ? SQLULEN(size) : 0;
        if (!col.Bound || col.CType != SQL_C_CHAR) continue;
        // A precision of 255 gives 255*4+1 = 1021 bytes, and 100000 is capped at 16384, giving
        // 65537. A precision of 0 gives 1 byte, so the existing size is kept.
        const SQLULEN chars = std::min(size > 0 ? SQLULEN(size) : 0, kMaxBoundChars);
        const int bytes = std::max(col.ElementSize, int(chars) * kBytesPerChar + 1);
        // The std::max above means a binding only ever grows, and an unchanged size is not
        // rebound.
        if (bytes == col.ElementSize) continue;
        col.ElementSize = bytes;
        col.BufferLength = bytes;
        // The buffer holds one element for each row of the rowset.
        col.Buffer.assign(size_t(bytes) * m_rowSetSize, 0);
        Checked(SQLBindCol(m_handle, SQLUSMALLINT(c), col.CType, col.Buffer.data(), col.BufferLength,
                           col.Indicators.data()));
    }
}

SQLULEN TWholeTextStmt::ColumnSize(int n)
{
    // Binding happens on first use, so the size is known even before the first fetch.
    if (!ColsBound()) BindCols();
    return n >= 1 && n <= m_numCols ? m_columnSizes[size_t(n - 1)] : 0;
}

QString TWholeTextStmt::ColWholeText(int n, bool* whole)
{
    if (whole) *whole = true;
    ColumnBinding* col = ColRecord(n);
    // A column that is unbound or not character data falls back to ColString, with whole left
    // true.
    if (!col || n > m_numCols || !col->Bound || col->CType != SQL_C_CHAR) return ColString(n);
    const SQLLEN ind = col->Indicators[0];
    if (ind == SQL_NULL_DATA) return QString();
    const char* data = static_cast<const char*>(col->Element(0));
    qsizetype len = qstrnlen(data, size_t(col->BufferLength));
    // The length is the smaller of the terminator position and the indicator.
    if (ind >= 0 && ind < len) len = ind;
    // An indicator of SQL_NO_TOTAL, or one at least the buffer size, means the driver cut the
    // value. For example, an indicator of 1021 with a buffer of 1021 leaves room for only 1020
    // bytes plus the terminator.
    if (whole && (ind == SQL_NO_TOTAL || ind >= col->BufferLength)) *whole = false;
    QString text = TValueText::FromDriverText(data, len);
    // A fixed-length column's blanks are padding, not part of the value.
    if (isFixedChar(col->SqlType)) text = TValueText::TrimRight(text);
    // An empty value read from the driver still comes back non-null, so callers can tell it apart
    // from NULL.
    if (text.isNull()) text = QLatin1String("");
    return text;
}

bool TWholeTextStmt::PutWholeText(int n, const QString& text)
{
    ColumnBinding* col = ColRecord(n);
    if (!col || n > m_numCols) return false;
    if (!col->Bound || col->CType != SQL_C_CHAR) return leaveOut(*col);
    const QByteArray bytes = text.toUtf8();
    // One byte is kept for the terminator: a buffer of 1021 takes at most 1020 bytes of UTF-8.
    if (bytes.size() + 1 > col->BufferLength) return leaveOut(*col);
    char* data = static_cast<char*>(col->Element(0));
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    data[bytes.size()] = '\0';
    // The indicator is set to the exact byte count, so the driver writes the whole value without
    // relying on the terminator.
    col->Indicators[0] = SQLLEN(bytes.size());
    return true;
}
