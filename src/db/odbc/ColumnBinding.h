#pragma once
// One result column of a statement: its buffer type and a buffer of RowSetSize
// elements with their length/indicator values. Long data columns are not bound;
// they are read with SQLGetData after each fetch into one growable block.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

struct ColumnBinding {
    SQLSMALLINT CType = 0;    // SQL_C_ type of the buffer
    SQLSMALLINT SqlType = 0;  // the type the driver reported for the column
    int ElementSize = 0;      // bytes per element of a bound buffer
    SQLLEN BufferLength = 0;  // the buffer length given to SQLBindCol
    SQLULEN ColumnSize = 0;   // declared size in characters of a text column; 0 unknown
    bool Bound = false;       // fixed buffer bound with SQLBindCol
    bool Long = false;        // read with SQLGetData into LongData
    std::vector<char> Buffer;         // RowSetSize elements (bound columns, RowStatus)
    std::vector<SQLLEN> Indicators;   // RowSetSize length/indicator values
    std::vector<char> LongData;       // long data block, reused by later fetches

    // A text value of rowset row index came cut by the end of its buffer.
    bool Truncated(int index) const
    {
        const SQLLEN ind = Indicators[std::size_t(index)];
        return Bound && CType == SQL_C_CHAR && (ind == SQL_NO_TOTAL || ind >= BufferLength);
    }

    // Takes from's description and the values of its first rows rows, in this
    // binding's own memory: once the sizes settle, copying allocates nothing.
    void CopyRows(const ColumnBinding& from, std::size_t rows)
    {
        CType = from.CType;
        SqlType = from.SqlType;
        ElementSize = from.ElementSize;
        BufferLength = from.BufferLength;
        ColumnSize = from.ColumnSize;
        Bound = from.Bound;
        Long = from.Long;
        Buffer.resize(from.Buffer.size());
        const std::size_t bytes = std::min(from.Buffer.size(), rows * std::size_t(ElementSize));
        if (bytes > 0) std::memcpy(Buffer.data(), from.Buffer.data(), bytes);
        Indicators = from.Indicators;
        LongData = from.LongData;
    }

    // The data: the bound buffer, or the start of LongData.
    void* Data() { return Long ? static_cast<void*>(LongData.data()) : static_cast<void*>(Buffer.data()); }
    const void* Data() const
    {
        return Long ? static_cast<const void*>(LongData.data()) : static_cast<const void*>(Buffer.data());
    }
    // Element of rowset row index (0-based); long data has only one.
    void* Element(int index)
    {
        return Long ? static_cast<void*>(LongData.data())
                    : static_cast<void*>(Buffer.data() + std::size_t(index) * std::size_t(ElementSize));
    }
    const void* Element(int index) const
    {
        return Long ? static_cast<const void*>(LongData.data())
                    : static_cast<const void*>(Buffer.data() + std::size_t(index) * std::size_t(ElementSize));
    }
};
