// Statements on the real drivers: parameters (also sent at execution), column
// binding and its text form, long data, rowsets and the end of the data.
#include "ODBCOther.h"
#include "OdbcFixture.h"

#include <sqlext.h>

#include <cstring>
#include <vector>

namespace {

class Statements : public OdbcTest {};

// A text of n bytes with multi-byte characters that chunks cut in two.
QByteArray longText(int n, char seed)
{
    // Every 50th character (i % 50 == 49) is the two-byte ü if it still fits, else a letter; for n
    // = 51, 49 letters come first, then ü fills bytes 49 and 50.
    QByteArray b;
    b.reserve(n);
    int i = 0;
    while (b.size() < n) {
        if (i % 50 == 49 && b.size() + 2 <= n)
            b += "\xC3\xBC";  // ü
        else
            b += char('a' + (seed + i) % 26);
        ++i;
    }
    return b;
}

TEST_P(Statements, LongTextsGoInChunksAtExecutionAndComeBackAsLongData)
{
    exec("CREATE TABLE DOC (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), BODY TEXT)");
    // Sizes around the 64 KiB chunk and the 1 KiB first block, a big one, then
    // small ones again so that the grown block is reused.
    const std::vector<int> sizes = {0, 1, 1023, 1024, 1025, 65535, 65536, 65537, 200 * 1024, 5, 70000, 2};

    THstmt* ins = stmt("Insert");
    ins->SetSQL("INSERT INTO DOC (ID, NAME, BODY) VALUES (?, ?, ?)");
    ASSERT_TRUE(ins->Prepare());
    // id and name are bound by address, so every Execute reads their current values.
    SQLINTEGER id = 0;
    char name[255] = {0};
    QByteArray body;
    ASSERT_TRUE(ins->BindParamTyped(1, SQL_C_SLONG, &id, SQL_INTEGER));
    ASSERT_TRUE(ins->BindParamTyped(2, SQL_C_CHAR, name, SQL_CHAR));
    // The buffer is given per execution below; bind a placeholder first.
    std::vector<char> bodyBuf(200 * 1024 + 1);
    // The column size is set to the largest body, 200 KiB.
    ASSERT_TRUE(ins->BindParam(3, SQL_C_CHAR, bodyBuf.data(), SQL_LONGVARCHAR, 200 * 1024, 0));
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The caller's buffers are read at each execution: no new binding needed.
        id = SQLINTEGER(i + 1);
        std::strcpy(name, i % 2 ? "Müller" : "O'Brien");
        body = longText(sizes[i], char(i));
        // No terminator is copied; SetParamSize gives this execution's byte count.
        std::memcpy(bodyBuf.data(), body.constData(), size_t(body.size()));
        ins->SetParamSize(3, body.size());
        ASSERT_TRUE(ins->Execute()) << sizes[i];
    }

    THstmt* sel = stmt("Select");
    ASSERT_TRUE(sel->ExecSQL("SELECT ID, NAME, BODY FROM DOC ORDER BY ID"));
    for (size_t i = 0; i < sizes.size(); ++i) {
        ASSERT_TRUE(sel->FetchNext());
        // The TEXT column makes the result long data, read per row rather than bound.
        EXPECT_TRUE(sel->HasLongData());
        EXPECT_EQ(sel->ColString(1), QString::number(i + 1));
        EXPECT_EQ(sel->ColString(2), i % 2 ? "Müller" : "O'Brien");
        const ColumnBinding* col = sel->ColRecord(3);
        ASSERT_NE(col, nullptr);
        EXPECT_TRUE(col->Long);
        // The indicator is the length in bytes, so each ü counts as 2.
        EXPECT_EQ(col->Indicators[0], sizes[i]) << "size " << sizes[i];
        const QByteArray expected = longText(sizes[i], char(i));
        // Building a QByteArray from the pointer reads up to the first NUL, so the data must end
        // in a terminator.
        EXPECT_EQ(QByteArray(static_cast<const char*>(col->Data())), expected) << "size " << sizes[i];
        EXPECT_EQ(sel->ColString(3), QString::fromUtf8(expected));
    }
    EXPECT_FALSE(sel->FetchNext());
    // An empty text is stored as an empty text, not as NULL.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DOC WHERE BODY IS NULL"), "0");
}

TEST_P(Statements, FetchPastTheEndReturnsFalseInBothFetchModes)
{
    makeNamedRows(2);
    // The same checks run once with plain fetch and once with extended fetch.
    for (bool extended : {false, true}) {
        THstmt* s = stmt();
        s->SetExtendedFetch(extended);
        ASSERT_TRUE(s->ExecSQL("SELECT ID FROM T ORDER BY ID"));
        EXPECT_TRUE(s->FetchNext());
        EXPECT_TRUE(s->FetchNext());
        EXPECT_EQ(s->ColString(1), "2");
        // A second fetch past the end also returns false and keeps the last row's values.
        EXPECT_FALSE(s->FetchNext());
        EXPECT_FALSE(s->FetchNext());
        EXPECT_EQ(s->ColString(1), "2") << "a failed fetch changes nothing";
        // On an empty result the very first fetch returns false.
        ASSERT_TRUE(s->ExecSQL("SELECT ID FROM T WHERE ID > 99"));
        EXPECT_FALSE(s->FetchNext());
    }
}

// One column type per case: the type names for each driver, the literal inserted and the text
// ColString must give.
struct ColumnCase {
    const char* name;
    const char* sqliteType;
    const char* pgType;
    const char* literal;
    const char* expected;
};

// Column types as the schema declares them, read back through the bound buffers.
const ColumnCase kColumns[] = {
    {"int", "INTEGER", "INTEGER", "42", "42"},
    {"int_negative", "INTEGER", "INTEGER", "-42", "-42"},
    {"smallint", "SMALLINT", "SMALLINT", "-5", "-5"},
    {"bigint", "BIGINT", "BIGINT", "12345678901", "12345678901"},
    {"varchar", "VARCHAR(40)", "VARCHAR(40)", "'Müller'", "Müller"},
    {"varchar_trailing_blanks", "VARCHAR(40)", "VARCHAR(40)", "'ab   '", "ab"},
    {"char_padded", "CHAR(10)", "CHAR(10)", "'ab'", "ab"},
    {"double", "DOUBLE", "DOUBLE PRECISION", "1.0", " 1.00000000000000E+0000"},
    {"double_negative", "DOUBLE", "DOUBLE PRECISION", "-0.25", "-2.50000000000000E-0001"},
    {"real", "REAL", "REAL", "1.5", " 1.50000000000000E+0000"},
    {"numeric", "NUMERIC(10,2)", "NUMERIC(10,2)", "3.25", " 3.25000000000000E+0000"},
    {"date", "DATE", "DATE", "'1998-12-05'", "05/12/1998"},
    {"time", "TIME", "TIME", "'13:45:07'", "13:45:07"},
    {"timestamp", "TIMESTAMP", "TIMESTAMP", "'1998-12-05 13:45:00'", "05/12/1998  13:45:00.0"},
    {"timestamp_fraction", "TIMESTAMP", "TIMESTAMP", "'1998-12-05 13:45:00.5'",
     "05/12/1998  13:45:00.500000000"},
    {"null_int", "INTEGER", "INTEGER", "NULL", "NULL"},
    {"null_varchar", "VARCHAR(40)", "VARCHAR(40)", "NULL", "NULL"},
    {"null_date", "DATE", "DATE", "NULL", "NULL"},
    {"text_long", "TEXT", "TEXT", "'long text'", "long text"},
};

TEST_P(Statements, ColStringShowsEachColumnTypeInItsTextForm)
{
    QStringList cols, values;
    int i = 0;
    for (const ColumnCase& c : kColumns) {
        // Column i is named Ci and uses the type of the driver under test; all values go into one
        // row.
        cols << QStringLiteral("C%1 %2").arg(++i).arg(isPg() ? c.pgType : c.sqliteType);
        values << c.literal;
    }
    exec("CREATE TABLE TYPES (" + cols.join(", ") + ")");
    exec("INSERT INTO TYPES VALUES (" + values.join(", ") + ")");
    // One column per statement: the TEXT column is long data, which is read per row.
    i = 0;
    for (const ColumnCase& c : kColumns) {
        ++i;
        THstmt* s = stmt();
        ASSERT_TRUE(s->ExecSQL(QStringLiteral("SELECT C%1 FROM TYPES").arg(i)));
        ASSERT_TRUE(s->FetchNext());
        // The text forms: doubles in scientific notation with a blank where a plus sign would be,
        // dates as dd/mm/yyyy, timestamps with two spaces and a fraction, trailing blanks cut off,
        // and NULL as "NULL".
        EXPECT_EQ(s->ColString(1), c.expected) << c.name;
        EXPECT_EQ(s->ColIsNull(1), QString(c.expected) == "NULL") << c.name;
        // In a one-column result, index 2 is the row status record, so 0 and 3 are out of range
        // and give "".
        EXPECT_EQ(s->ColString(0), "") << "no column 0";
        EXPECT_EQ(s->ColString(3), "") << "beyond the row status";
    }
}

TEST_P(Statements, ColumnsBindToTheBufferTypesOfTheirSqlTypes)
{
    exec("CREATE TABLE B (I INTEGER, S SMALLINT, V VARCHAR(10), D DATE, TS TIMESTAMP, BODY TEXT)");
    exec("INSERT INTO B VALUES (1, 2, 'x', '1998-12-05', '1998-12-05 00:00:00', 'b')");
    THstmt* s = stmt();
    ASSERT_TRUE(s->ExecSQL("SELECT I, S, V, D, TS, BODY FROM B"));
    ASSERT_NE(s->ColRecord(1), nullptr);
    EXPECT_EQ(s->NumCols(), 6);
    // INTEGER binds as SLONG, SMALLINT as SSHORT, VARCHAR as CHAR, DATE and TIMESTAMP as their
    // structs, and TEXT as CHAR but unbound, since it is long data.
    const SQLSMALLINT expected[] = {SQL_C_SLONG, SQL_C_SSHORT, SQL_C_CHAR, SQL_C_DATE, SQL_C_TIMESTAMP, SQL_C_CHAR};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(s->ColRecord(c)->CType, expected[c - 1]) << c;
    EXPECT_TRUE(s->ColRecord(3)->Bound);
    EXPECT_FALSE(s->ColRecord(6)->Bound);
    EXPECT_TRUE(s->HasLongData());
    // The record after the last column, NumCols + 1, holds the row status as USHORT; the one past
    // that is null.
    EXPECT_EQ(s->ColRecord(7)->CType, SQL_C_USHORT) << "the row status record";
    EXPECT_EQ(s->ColRecord(8), nullptr);
}

TEST_P(Statements, ARowsetFillsEveryBufferElement)
{
    makeNamedRows(7);
    THstmt* s = stmt();
    s->SetExtendedFetch(true);
    s->SetCursorType(SQL_CURSOR_STATIC);
    // A rowset of 3 over 7 rows gives rowsets of 3, 3 and 1.
    s->SetRowSetSize(3);
    ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    const std::vector<std::vector<QString>> rowsets = {{"1", "2", "3"}, {"4", "5", "6"}, {"7"}};
    for (const auto& expected : rowsets) {
        ASSERT_TRUE(s->FetchNext());
        ASSERT_EQ(s->RowsFetched(), expected.size());
        for (size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(s->ColText(1, int(r + 1)), expected[r]);
            EXPECT_EQ(s->ColText(2, int(r + 1)), "r" + expected[r]);
            EXPECT_EQ(s->RowStatus(int(r + 1)), SQL_ROW_SUCCESS);
        }
    }
    EXPECT_FALSE(s->FetchNext());
    // FetchAbsolute(2) starts the rowset at row 2, so its rows are IDs 2, 3 and 4.
    ASSERT_TRUE(s->FetchAbsolute(2));
    EXPECT_EQ(s->ColText(1, 1), "2");
    EXPECT_EQ(s->ColText(1, 3), "4");
}

TEST_P(Statements, LongDataInAMultiRowRowsetIsRefused)
{
    exec("CREATE TABLE DOC (ID INTEGER, BODY TEXT)");
    exec("INSERT INTO DOC VALUES (1, 'x')");
    THstmt* s = stmt();
    s->SetExtendedFetch(true);
    s->SetCursorType(SQL_CURSOR_STATIC);
    // A 16-row rowset with a TEXT column is refused with ODBCOther when fetching.
    s->SetRowSetSize(16);
    ASSERT_TRUE(s->ExecSQL("SELECT ID, BODY FROM DOC"));
    try {
        s->FetchFirst();
        FAIL() << "no exception";
    } catch (const ODBCOther& e) {
        EXPECT_EQ(e.message(), "Cannot select blob fields into the ListBox and Grid components.");
    }
    // A fixed-type selection on the same statement still works.
    ASSERT_TRUE(s->ExecSQL("SELECT ID FROM DOC"));
    ASSERT_TRUE(s->FetchFirst());
    EXPECT_EQ(s->ColString(1), "1");
}

TEST_P(Statements, TextParametersKeepQuotesAndNonAsciiExactly)
{
    exec("CREATE TABLE P (ID INTEGER, NAME VARCHAR(60))");
    THstmt* ins = stmt();
    ins->SetSQL("INSERT INTO P (ID, NAME) VALUES (?, ?)");
    ASSERT_TRUE(ins->Prepare());
    SQLSMALLINT id = 0;
    char name[255];
    ASSERT_TRUE(ins->BindParamTyped(1, SQL_C_SSHORT, &id, SQL_SMALLINT));
    ASSERT_TRUE(ins->BindParamTyped(2, SQL_C_CHAR, name, SQL_CHAR));
    // Quotes, SQL text, backslashes and non-ASCII go in as parameter data and must come back
    // unchanged.
    const QStringList texts = {"Müller", "O'Brien'); DROP TABLE P;--", "what?", "back\\slash", "日本語"};
    for (int i = 0; i < texts.size(); ++i) {
        id = SQLSMALLINT(i);
        // The UTF-8 bytes of every text fit in the 255-byte buffer.
        std::strcpy(name, texts[i].toUtf8().constData());
        ASSERT_TRUE(ins->Execute());
    }
    THstmt* sel = stmt();
    sel->SetSQL("SELECT NAME FROM P WHERE ID = ?");
    ASSERT_TRUE(sel->Prepare());
    ASSERT_TRUE(sel->BindParamTyped(1, SQL_C_SSHORT, &id, SQL_SMALLINT));
    for (int i = 0; i < texts.size(); ++i) {
        id = SQLSMALLINT(i);
        ASSERT_TRUE(sel->Execute());
        ASSERT_TRUE(sel->FetchNext());
        EXPECT_EQ(sel->ColString(1), texts[i]);
    }
    // Looked up by a bound text as well.
    THstmt* byName = stmt();
    byName->SetSQL("SELECT ID FROM P WHERE NAME = ?");
    ASSERT_TRUE(byName->Prepare());
    std::strcpy(name, "Müller");
    // The buffer is bound by address, so it already holds the search text when Execute reads it.
    ASSERT_TRUE(byName->BindParamTyped(1, SQL_C_CHAR, name, SQL_CHAR));
    ASSERT_TRUE(byName->Execute());
    ASSERT_TRUE(byName->FetchNext());
    EXPECT_EQ(byName->ColString(1), "0");
}

TEST_P(Statements, DateAndTimestampParametersRoundTrip)
{
    exec("CREATE TABLE D (DT DATE, TS TIMESTAMP)");
    THstmt* ins = stmt();
    ins->SetSQL("INSERT INTO D (DT, TS) VALUES (?, ?)");
    ASSERT_TRUE(ins->Prepare());
    DATE_STRUCT d{};
    TIMESTAMP_STRUCT ts{};
    // TextToValue parses the same day-first text forms that ColString produces, such as 05/12/1998
    // for 5 December 1998.
    ASSERT_TRUE(THstmt::TextToValue("05/12/1998", SQL_C_DATE, &d));
    ASSERT_TRUE(THstmt::TextToValue("31/01/2001  23:59:58.0", SQL_C_TIMESTAMP, &ts));
    ASSERT_TRUE(ins->BindParamTyped(1, SQL_C_DATE, &d, SQL_DATE));
    ASSERT_TRUE(ins->BindParamTyped(2, SQL_C_TIMESTAMP, &ts, SQL_TIMESTAMP));
    ASSERT_TRUE(ins->Execute());
    THstmt* sel = stmt();
    ASSERT_TRUE(sel->ExecSQL("SELECT DT, TS FROM D"));
    ASSERT_TRUE(sel->FetchNext());
    EXPECT_EQ(sel->ColString(1), "05/12/1998");
    EXPECT_EQ(sel->ColString(2), "31/01/2001  23:59:58.0");
}

TEST_P(Statements, AStatementThatTouchesNoRowSucceeds)
{
    makeNamedRows(1);
    THstmt* s = stmt();
    // A DELETE or UPDATE that matches no row still returns true, and the table keeps its one row.
    EXPECT_TRUE(s->ExecSQL("DELETE FROM T WHERE ID = 99"));
    EXPECT_TRUE(s->ExecSQL("UPDATE T SET NAME = 'x' WHERE ID = 99"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");
}

QRS_BOTH_DRIVERS(Statements);

}  // namespace
