// The parts of the keyed statement on their own, on both drivers: what a
// statement's analysis decides, how the reader reads keys and rows (probe,
// stream, pause and resume), and how the row writer writes one row by its key.
#include "GridDb.h"
#include "ODBCError.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TKeyset.h"
#include "TKeysetBuffer.h"
#include "TKeysetChecker.h"
#include "TKeysetParams.h"
#include "TKeysetQuery.h"
#include "TKeysetReader.h"
#include "TKeysetRowWriter.h"
#include "TODBCError.h"

#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {
int g_seq = 0;
constexpr qint64 kAll = std::numeric_limits<qint64>::max();

// Raises as the layer does, with the driver's diagnostic.
struct RaisingChecker : TKeysetChecker {
    SQLHENV env = SQL_NULL_HENV;
    void check(SQLRETURN rc, SQLHDBC dbc, SQLHSTMT st) override
    {
        if (!SQL_SUCCEEDED(rc)) TODBCError::RaiseFor(env, dbc, st, rc);
    }
    void forget(SQLHDBC) override {}
};

QList<TKeyset::Part> key(std::initializer_list<const char*> parts)
{
    QList<TKeyset::Part> k;
    for (const char* p : parts) k.append(p ? TKeyset::Part{p, false} : TKeyset::Part{{}, true});
    return k;
}

class KeysetParts : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        db = std::make_unique<GridDb>(GetParam(), QStringLiteral("KP%1").arg(++g_seq));
        checker.env = db->env->Handle();
        db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        db->fillNumbered("T", 10);
    }
    void TearDown() override
    {
        writer.reset();
        reader.reset();
        shown.reset();
        db.reset();
    }
    bool pg() const { return GetParam() == TestDriver::PostgreSQL; }
    template <class F>
    void odbc(F f, int line = __builtin_LINE())
    {
        db->odbc(f, line);
    }

    // Prepares sql on a plain statement of rows rows and analyses it into
    // query; the statement's columns describe the result.
    bool analyse(const QString& sql, int rows = 1)
    {
        shown = std::make_unique<THstmt>();
        shown->SetHdbc(db->dbc);
        shown->SetExtendedFetch(true);
        shown->SetRowSetSize(SQLUSMALLINT(rows));
        shown->SetSQL(sql);
        bool keyed = false;
        odbc([&] {
            ASSERT_TRUE(shown->Prepare());
            char drv[128] = {0};
            SQLSMALLINT len = 0;
            SQLGetInfo(db->dbc->Handle(), SQL_DRIVER_NAME, drv, sizeof drv, &len);
            keyed = query.parse(sql, QString::fromUtf8(drv).toLower());
            if (!keyed) return;
            shown->ColRecord(1);  // describes the result columns
            keyed = query.describe(*db->dbc, shown->Handle(), shown->Columns(), shown->NumCols(), checker);
        });
        return keyed;
    }
    // The key parts read, as numbers (one-column keys).
    QList<int> keyIds() const
    {
        QList<int> ids;
        for (qint64 i = 0; i < keys.size(); ++i) ids << keys.key(i).at(0).bytes.toInt();
        return ids;
    }
    static QList<int> range(int from, int to)
    {
        QList<int> r;
        for (int i = from; i <= to; ++i) r << i;
        return r;
    }

    std::unique_ptr<GridDb> db;
    RaisingChecker checker;
    std::unique_ptr<THstmt> shown;
    TKeysetQuery query;
    TKeysetParams params;
    TKeyset keys;
    std::unique_ptr<TKeysetReader> reader;
    std::unique_ptr<TKeysetRowWriter> writer;
};

// What the analysis decides for each kind of statement: whether it is keyed,
// each table's key, where each result column comes from, whether it reads
// one table in its key's order, and whether its rows may be written.
TEST_P(KeysetParts, QueryAnalysisDecidesKeysTablesAndOrder)
{
    db->exec("CREATE TABLE U (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10), PRIMARY KEY (A, B))");
    db->exec("CREATE TABLE N (X VARCHAR(10), Y INTEGER)");
    struct Case {
        QString sql;
        bool keyed;
        QString keys;       // key columns of every table, "table:col,col;..."
        QList<int> colTable;
        bool ordered;
        bool writable;
    };
    const Case cases[] = {
        {"SELECT ID, NAME FROM T", true, "T:ID", {0, 0}, false, true},
        {"SELECT NAME FROM T ORDER BY ID DESC", true, "T:ID", {0}, true, true},
        {"SELECT ID, NAME FROM T ORDER BY NAME", true, "T:ID", {0, 0}, false, true},
        {"SELECT NAME AS ID FROM T ORDER BY ID", true, "T:ID", {0}, false, true},
        {"SELECT V FROM U ORDER BY A, B", true, "U:A,B", {0}, true, true},
        {"SELECT V FROM U ORDER BY A", true, "U:A,B", {0}, false, true},
        {"SELECT V FROM U ORDER BY A ASC, B DESC", true, "U:A,B", {0}, false, true},
        // SQLite gives a table without key its row identifier.
        {"SELECT X, Y FROM N ORDER BY X, Y", true, pg() ? "N:X,Y" : "N:_ROWID_", {0, 0}, false, true},
        {"SELECT T.NAME, U.V FROM T JOIN U ON U.A = T.ID", true, "T:ID;U:A,B", {0, 1}, false, true},
        {"SELECT DISTINCT NAME FROM T", false, "", {}, false, true},
        {"SELECT ID, abs(ID) FROM T", false, "", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        ASSERT_EQ(analyse(c.sql), c.keyed) << query.reason().toStdString();
        EXPECT_EQ(query.reason().isEmpty(), c.keyed);
        EXPECT_EQ(query.writeRefusal().isEmpty(), c.writable);
        if (!c.keyed) continue;
        QStringList tables;
        for (const TKeysetQuery::Table& t : query.tables()) {
            QStringList cols;
            for (int k : t.keyCols) cols << query.keyCols().at(k).column.toUpper();
            tables << t.name.toUpper() + ':' + cols.join(',');
        }
        EXPECT_EQ(tables.join(';'), c.keys);
        QList<int> colTable;
        for (int col = 0; col < query.numCols(); ++col) colTable << query.colTable(col);
        EXPECT_EQ(colTable, c.colTable);
        EXPECT_EQ(query.orderedByKey(), c.ordered);
        EXPECT_EQ(query.tables().at(0).wholeRow, c.keys == "N:X,Y");
    }
}

// The reader gives the rows of the rowset asked for and every key in result
// order, whether the first rows came from a probe on the main connection or
// from the stream, and connects its own connection only when the stream is
// needed.
TEST_P(KeysetParts, ReaderReadsEveryKeyOnceInOrderByProbeOrStream)
{
    struct Case {
        QString sql;
        int param;  // bound to the one parameter; -1 none
        int rows;
        bool probed;
        bool connectedForFirstRows;
        QList<int> ids;
    };
    const Case cases[] = {
        {"SELECT ID, NAME FROM T ORDER BY ID", -1, 4, true, false, range(1, 10)},
        {"SELECT ID, NAME FROM T ORDER BY ID DESC", -1, 4, true, false, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"SELECT ID, NAME FROM T ORDER BY ID", -1, 16, true, false, range(1, 10)},
        {"SELECT ID, NAME FROM T WHERE ID > ? ORDER BY NAME", 7, 4, true, false, {10, 8, 9}},
        {"SELECT ID, NAME FROM T WHERE ID > ? ORDER BY ID", 0, 4, true, false, range(1, 10)},
        {"SELECT ID, NAME FROM T WHERE ID > ? ORDER BY NAME", 5, 4, false, true, {10, 6, 7, 8, 9}},
        {"SELECT ID, NAME FROM T ORDER BY NAME", -1, 4, false, true, {1, 10, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"SELECT ID, NAME FROM T WHERE ID > 20", -1, 4, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString() + " rows " + std::to_string(c.rows));
        ASSERT_TRUE(analyse(c.sql, c.rows)) << query.reason().toStdString();
        SQLINTEGER value = c.param;
        ParamBinding bound{1, SQL_C_SLONG, &value, 0, SQL_INTEGER, 0, 0, 0};
        params.clear();
        if (c.param >= 0) params.record(bound);
        params.keep();
        keys.clear();
        reader = std::make_unique<TKeysetReader>(query, params, keys, checker);
        QList<int> shownIds;
        odbc([&] {
            reader->execute(*db->dbc, shown->Columns(), c.rows, false);
            EXPECT_EQ(reader->probed(), c.probed);
            reader->readTo(c.rows, 1, [&](const TKeysetBuffer& from, int srow, int row) {
                EXPECT_EQ(row, shownIds.size());
                shownIds << QByteArray(static_cast<const char*>(from.cols[1].Element(srow))).mid(1).toInt();
                return quint64(1);
            });
            EXPECT_EQ(reader->connected(), c.connectedForFirstRows);
            reader->pause();
            reader->readTo(kAll, 0, {});
        });
        EXPECT_TRUE(reader->ended());
        EXPECT_EQ(keyIds(), c.ids);
        EXPECT_EQ(shownIds, c.ids.mid(0, c.rows));
        reader.reset();
    }
}

// Paused, the reader holds no cursor; read on, it goes on after the last
// key it read: rows deleted meanwhile neither repeat nor hide the rows after.
TEST_P(KeysetParts, ReaderResumesAfterTheLastKeyRead)
{
    db->exec("DELETE FROM T");
    db->fillNumbered("T", 300);
    ASSERT_TRUE(analyse("SELECT ID, NAME FROM T ORDER BY NAME", 16));
    reader = std::make_unique<TKeysetReader>(query, params, keys, checker);
    odbc([&] {
        reader->execute(*db->dbc, shown->Columns(), 16, false);
        reader->readTo(16, 0, {});
        reader->pause();
    });
    const QList<int> before = keyIds();
    ASSERT_LT(before.size(), 300) << "read to the end at once: nothing to resume";
    QList<int> order = range(1, 300);
    std::sort(order.begin(), order.end(), [](int a, int b) { return QString::number(a) < QString::number(b); });
    ASSERT_EQ(before, order.mid(0, before.size()));
    // The last key read and a row not read yet go.
    ASSERT_FALSE(before.contains(99));
    db->exec(QStringLiteral("DELETE FROM T WHERE ID IN (%1, 99)").arg(before.back()));
    odbc([&] { reader->readTo(kAll, 0, {}); });
    QList<int> want = before;
    for (int id : order.mid(before.size()))
        if (id != 99) want << id;
    EXPECT_EQ(keyIds(), want);
    EXPECT_TRUE(reader->ended());
}

// The row writer writes a row only while it is the one fetched, and says by
// the row's status what happened otherwise.
TEST_P(KeysetParts, RowWriterWritesOnlyTheRowAsFetched)
{
    struct Case {
        const char* name;
        QString elsewhere;  // run before the write
        bool remove;
        bool written;
        SQLUSMALLINT status;
        QString stored;  // NAME of row 1 afterwards; "" gone
    };
    const Case cases[] = {
        {"update", "", false, true, SQL_ROW_UPDATED, "mine"},
        {"delete", "", true, true, SQL_ROW_DELETED, ""},
        {"update after a change elsewhere", "UPDATE T SET NAME = 'other' WHERE ID = 1", false, false,
         SQL_ROW_UPDATED, "other"},
        {"delete after a change elsewhere", "UPDATE T SET NAME = 'other' WHERE ID = 1", true, false,
         SQL_ROW_UPDATED, "other"},
        {"update after a delete elsewhere", "DELETE FROM T WHERE ID = 1", false, false, SQL_ROW_DELETED, ""},
        {"update after the key changed elsewhere", "UPDATE T SET ID = 11 WHERE ID = 1", false, false,
         SQL_ROW_DELETED, "n1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM T");
        db->fillNumbered("T", 3);
        ASSERT_TRUE(analyse("SELECT ID, NAME FROM T ORDER BY ID"));
        odbc([&] { ASSERT_TRUE(shown->Execute() && shown->FetchNext()); });
        std::vector<ColumnBinding> values = shown->Columns();
        std::vector<ColumnBinding> shadow = values;
        keys.clear();
        keys.append(key({"1"}));
        if (!c.elsewhere.isEmpty()) db->exec(c.elsewhere);
        ASSERT_TRUE(THstmt::TextToValue("mine", SQL_C_CHAR, values[1].Element(0)));
        values[1].Indicators[0] = 4;
        values[0].Indicators[0] = SQL_IGNORE;
        writer = std::make_unique<TKeysetRowWriter>(query, params, checker);
        TKeysetRowWriter::Outcome out;
        odbc([&] { out = writer->write(db->dbc->Handle(), keys, 0, {values, shadow, nullptr, 0}, c.remove, "G"); });
        EXPECT_EQ(out.written, c.written);
        EXPECT_EQ(out.status, c.status);
        EXPECT_TRUE(out.refusal.isEmpty());
        const QString stored = db->scalar("SELECT NAME FROM T WHERE ID IN (1, 11)");
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(keys.deleted(0), c.written && c.remove);
        if (c.written && !c.remove) {
            EXPECT_EQ(QByteArray(static_cast<const char*>(shadow[1].Element(0))), "mine")
                << "the next write compares with what is stored now";
        }
        writer.reset();
    }
}

// A table without key is written by all its comparable columns: exactly one
// row must match them, and a key that is NULL in every column is refused.
TEST_P(KeysetParts, RowWriterLocksExactlyOneRowOfATableWithoutKey)
{
    if (!pg()) GTEST_SKIP() << "every SQLite table has a row identifier";
    db->exec("CREATE TABLE N (X VARCHAR(10), Y INTEGER)");
    db->exec("INSERT INTO N VALUES ('a', 1)");
    db->exec("INSERT INTO N VALUES ('a', 1)");
    db->exec("INSERT INTO N VALUES ('b', 2)");
    db->exec("INSERT INTO N VALUES ('c', NULL)");
    ASSERT_TRUE(analyse("SELECT X, Y FROM N"));
    writer = std::make_unique<TKeysetRowWriter>(query, params, checker);
    struct Case {
        QList<TKeyset::Part> key;
        SQLLEN rows;
    };
    const Case cases[] = {
        {key({"a", "1"}), 2},
        {key({"b", "2"}), 1},
        {key({"c", nullptr}), 1},
        {key({"d", "4"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TKeyset::pack(c.key).toHex().toStdString());
        odbc([&] { EXPECT_EQ(writer->lockRow(db->dbc->Handle(), 0, c.key), c.rows); });
    }
    // Rows nothing tells apart are not written; an all-NULL key not even tried.
    std::vector<ColumnBinding> values;
    odbc([&] { ASSERT_TRUE(shown->Execute() && shown->FetchNext()); });
    values = shown->Columns();
    std::vector<ColumnBinding> shadow = values;
    keys.append(key({"a", "1"}));
    keys.append(key({nullptr, nullptr}));
    TKeysetRowWriter::Outcome twin, none;
    odbc([&] {
        twin = writer->write(db->dbc->Handle(), keys, 0, {values, shadow, nullptr, 0}, true, "G");
        none = writer->write(db->dbc->Handle(), keys, 1, {values, shadow, nullptr, 0}, true, "G");
    });
    EXPECT_FALSE(twin.written);
    EXPECT_EQ(twin.status, SQL_ROW_ERROR);
    EXPECT_FALSE(none.written);
    EXPECT_EQ(none.status, SQL_ROW_ERROR);
    EXPECT_EQ(none.refusal, "The row of table N has a NULL key value and cannot be written.");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM N"), "4");
}

// A row read back by its key comes whole into the buffer, with its key; a
// key no row has any more reads nothing.
TEST_P(KeysetParts, RowWriterReadsTheStoredRowByItsKey)
{
    ASSERT_TRUE(analyse("SELECT NAME, ID FROM T WHERE ID < ?"));
    SQLINTEGER below = 5;
    ParamBinding bound{1, SQL_C_SLONG, &below, 0, SQL_INTEGER, 0, 0, 0};
    params.record(bound);
    params.keep();
    below = 0;  // a changed buffer does not change what the statement reads
    writer = std::make_unique<TKeysetRowWriter>(query, params, checker);
    struct Case {
        const char* id;
        bool found;
    };
    for (const Case& c : {Case{"3", true}, Case{"7", false}, Case{"42", false}}) {
        SCOPED_TRACE(c.id);
        TKeysetBuffer now(shown->Columns(), query, 1);
        bool found = false;
        odbc([&] { found = writer->readStored(db->dbc->Handle(), key({c.id}), now); });
        ASSERT_EQ(found, c.found);
        if (!found) continue;
        EXPECT_EQ(QByteArray(static_cast<const char*>(now.cols[0].Element(0))), QByteArray("n") + c.id);
        QByteArray packed;
        now.packKey(0, packed);
        EXPECT_EQ(packed, TKeyset::pack(key({c.id})));
    }
}
}  // namespace

QRS_BOTH_DRIVERS(KeysetParts);
