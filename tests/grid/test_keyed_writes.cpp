// Writes through the keyset statement, the grid and the record navigator on
// both drivers: exactly the row and column shown, whole values, one
// transaction per grid row, and rows changed elsewhere never overwritten.
#include "GridDb.h"
#include "ODBCError.h"
#include "ODBCOther.h"
#include "ScriptedDialogs.h"
#include "TKeyset.h"
#include "TKeysetStmt.h"
#include "THenv.h"
#include "TODBCError.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"
#include "TOEImage.h"
#include "TOEMemo.h"

#include "SqlText.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <cstring>
#include <memory>
#include <optional>

namespace {
int g_seq = 0;

class KeyedWrites : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override { db = std::make_unique<GridDb>(GetParam(), QStringLiteral("KW%1").arg(++g_seq)); }
    void TearDown() override
    {
        stmt.reset();
        grid.reset();
        db.reset();
    }
    bool pg() const { return GetParam() == TestDriver::PostgreSQL; }

    // Runs f; an ODBC failure fails the test with the driver's diagnostic.
    template <class F>
    void odbc(F f, int line = __builtin_LINE())
    {
        db->odbc(f, line);
    }

    // A keyed statement on sql, positioned on its first row.
    TKeysetStmt& open(const QString& sql)
    {
        stmt = std::make_unique<TKeysetStmt>();
        stmt->SetHdbc(db->dbc);
        stmt->SetExtendedFetch(true);
        stmt->SetSQL(sql);
        odbc([&] { ASSERT_TRUE(stmt->Prepare() && stmt->Execute() && stmt->FetchFirst()); });
        EXPECT_EQ(stmt->mode(), TKeysetStmt::Mode::Keyset) << stmt->driverCursorReason().toStdString();
        return *stmt;
    }

    // A grid on sql whose result column col is editable; failures collected.
    TOEGrid& openGrid(const QString& sql, QList<int> editable, bool keyed = true)
    {
        grid = std::make_unique<TOEGrid>();
        grid->setObjectName(QStringLiteral("OEGrid1"));
        grid->resize(420, 300);
        grid->setHdbc(db->dbc);
        for (int c : editable) grid->Columns()[c] = TColumn::text(QStringLiteral("C%1").arg(c), 80, true);
        grid->OnUpdateFailed = [this](TOEGrid*, int, quint16, quint16, const QString& t) { failures << t; };
        grid->OnDeleteFailed = grid->OnUpdateFailed;
        grid->setSQL(sql);
        odbc([&] { ASSERT_TRUE(grid->Execute()); });
        if (keyed) {
            EXPECT_EQ(grid->Statement()->mode(), TKeysetStmt::Mode::Keyset)
                << grid->Statement()->driverCursorReason().toStdString();
        }
        return *grid;
    }

    // A control of form showing result column col.
    template <class Control>
    static Control* bound(QWidget& form, int col, bool editable = true)
    {
        auto* c = new Control(&form);
        c->setPopulateCol(quint16(col));
        c->setEditable(editable);
        return c;
    }

    // A record navigator's statement on sql showing its first row in form's
    // controls; what it reports goes to errors.
    TOEExtHstmt& openNav(QWidget& form, const QString& sql, QStringList& errors)
    {
        auto* nav = new TOEExtHstmt(&form);
        nav->SetHdbc(db->dbc);
        nav->SetConcurrencyType(SQL_CONCUR_ROWVER);
        nav->OnError = [&errors](TOEExtHstmt*, const QString& msg, THstmtOperations) { errors << msg; };
        odbc([&] {
            nav->Populate(&form);
            ASSERT_TRUE(nav->ExecSQL(sql));
            nav->First();
        });
        return *nav;
    }

    std::unique_ptr<GridDb> db;
    std::unique_ptr<TKeysetStmt> stmt;
    std::unique_ptr<TOEGrid> grid;
    QStringList failures;
    ScriptedDialogs dialogs;
};

QString repeat(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
}  // namespace

// Text columns hold their declared size whatever the characters; a longer
// text is refused with its reason, never cut, and the row is left as stored.
TEST_P(KeyedWrites, LongAndNonAsciiTextIsWrittenWholeOrRefused)
{
    db->exec("CREATE TABLE L (ID INTEGER PRIMARY KEY, NAME VARCHAR(255), NOTE VARCHAR(20))");
    struct Case {
        QString name;     // stored in NAME
        int col;          // result column edited
        QString edit;     // typed into it
        QString refusal;  // empty: written
    };
    const QString ascii255 = repeat("a", 255), accents255 = repeat(QStringLiteral("\u00e9"), 255);
    const Case cases[] = {
        {ascii255, 3, "note", {}},
        {accents255, 3, "note", {}},
        {"short", 2, accents255, {}},
        {"short", 2, repeat(QStringLiteral("\u00e9"), 256),
         "The value for column %1 has 256 characters; the column holds 255."},
        {"short", 3, repeat("x", 21), "The value for column %1 has 21 characters; the column holds 20."},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit.left(30).toStdString());
        ++id;
        db->exec(QStringLiteral("DELETE FROM L"));
        db->exec(QStringLiteral("INSERT INTO L (ID, NAME, NOTE) VALUES (%1, '%2', 'n')").arg(id).arg(c.name));
        failures.clear();
        openGrid("SELECT ID, NAME, NOTE FROM L", {2, 3});
        EXPECT_EQ(grid->cell(2, 1), c.name);
        grid->commitCellText(c.col, 1, c.edit);
        odbc([&] { grid->ApplyUpdates(); });
        const QString stored = db->scalar(QStringLiteral("SELECT %1 FROM L").arg(c.col == 2 ? "NAME" : "NOTE"));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
            EXPECT_EQ(stored, c.edit);
            EXPECT_EQ(db->scalar("SELECT NAME FROM L"), c.col == 2 ? c.edit : c.name);
        } else {
            // Column names as the driver spells them.
            const QString column = c.col == 2 ? "NAME" : "NOTE";
            EXPECT_EQ(failures, QStringList{c.refusal.arg(pg() ? column.toLower() : column)});
            EXPECT_EQ(stored, c.col == 2 ? c.name : "n");
        }
    }
}

// The base column of an aliased item comes from the select list; an item
// whose base column cannot be known is never written.
TEST_P(KeyedWrites, AliasedColumnsWriteTheirBaseColumn)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, A VARCHAR(20), B VARCHAR(20))");
    db->exec("INSERT INTO T VALUES (1, 'a', 'b')");
    TKeysetStmt& s = open("SELECT T.ID, T.A AS B, T.B AS A, T.ID + 1 AS C FROM T");
    odbc([&] {
        ASSERT_TRUE(s.PutColText(2, 1, "new a"));
        for (int c : {1, 3, 4}) s.ColRecord(c)->Indicators[0] = SQL_IGNORE;
        EXPECT_TRUE(s.UpdateRow(1));
    });
    EXPECT_EQ(db->scalar("SELECT A FROM T"), "new a");
    EXPECT_EQ(db->scalar("SELECT B FROM T"), "b");
    odbc([&] { ASSERT_TRUE(s.FetchFirst()); });
    s.PutColText(4, 1, "7");
    for (int c : {1, 2, 3}) s.ColRecord(c)->Indicators[0] = SQL_IGNORE;
    EXPECT_THROW(s.UpdateRow(1), ODBCOther);
    EXPECT_EQ(db->scalar("SELECT A FROM T"), "new a");
}

// One grid row is written whole or not at all: each statement must change
// exactly its one row, and a NULL key is refused with its reason.
TEST_P(KeyedWrites, GridRowWritesExactlyOneBaseRowPerTableOrNothing)
{
    db->exec("CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL)");
    db->exec("CREATE TABLE Q (REF INTEGER, X VARCHAR(20))");  // no key: the whole row identifies it
    db->exec("INSERT INTO P VALUES (1, 'p1')");
    db->exec("INSERT INTO P VALUES (2, 'p2')");
    db->exec("INSERT INTO Q VALUES (1, 'q1')");
    db->exec("INSERT INTO Q VALUES (NULL, NULL)");  // an unrelated all-NULL row
    const QString sql = "SELECT P.ID, P.NAME, Q.X FROM P LEFT JOIN Q ON Q.REF = P.ID ORDER BY P.ID";

    // Row 2 has no Q row: writing its Q column is refused, nothing changes.
    openGrid(sql, {2, 3});
    grid->commitCellText(3, 2, "mine");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_EQ(failures, QStringList{"The row of table Q has a NULL key value and cannot be written."});
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Q WHERE X = 'mine'"), "0");

    // Row 1 spans both tables: the second table's failure undoes the first's change.
    failures.clear();
    openGrid(sql, {2, 3});
    grid->commitCellText(2, 1, "NULL");  // P.NAME is NOT NULL: the P statement fails
    grid->commitCellText(3, 1, "q changed");
    EXPECT_THROW(grid->ApplyUpdates(), std::exception);
    EXPECT_EQ(db->scalar("SELECT X FROM Q WHERE REF = 1"), "q1");
    EXPECT_EQ(db->scalar("SELECT NAME FROM P WHERE ID = 1"), "p1");

    // Both columns valid: both tables change, in one go.
    failures.clear();
    openGrid(sql, {2, 3});
    grid->commitCellText(2, 1, "p changed");
    grid->commitCellText(3, 1, "q changed");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
    EXPECT_EQ(db->scalar("SELECT NAME FROM P WHERE ID = 1"), "p changed");
    EXPECT_EQ(db->scalar("SELECT X FROM Q WHERE REF = 1"), "q changed");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Q WHERE REF IS NULL AND X IS NULL"), "1");
}

// A table's key is asked for once per connection: after a reconnect a key
// changed meanwhile is asked for again, and a write still reaches only the
// row shown (the old key would match both rows).
TEST_P(KeyedWrites, AKeyChangedWhileDisconnectedIsAskedForAgain)
{
    db->exec("CREATE TABLE T (A INTEGER PRIMARY KEY, B INTEGER NOT NULL, NAME VARCHAR(20))");
    db->exec("INSERT INTO T VALUES (1, 10, 'x')");
    const QString sql = "SELECT A, NAME FROM T ORDER BY B";
    openGrid(sql, {2});
    grid.reset();
    odbc([&] { db->dbc->Release(); });
    db->exec("DROP TABLE T");
    db->exec("CREATE TABLE T (A INTEGER NOT NULL, B INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->exec("INSERT INTO T VALUES (1, 10, 'x')");
    db->exec("INSERT INTO T VALUES (1, 20, 'x')");
    openGrid(sql, {2});
    grid->commitCellText(2, 1, "changed");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE B = 10"), "changed");
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE B = 20"), "x");
}

// SQLite lets a text primary key hold NULLs: such a row is never written
// (one edit once changed both rows).
TEST(KeyedWritesSQLite, NullTextPrimaryKeyIsRefused)
{
    ScriptedDialogs dialogs;
    GridDb db(TestDriver::SQLite, "KWNULLPK");
    db.exec("CREATE TABLE K (NAME VARCHAR(20) PRIMARY KEY, V VARCHAR(20))");
    db.exec("INSERT INTO K VALUES (NULL, 'a')");
    db.exec("INSERT INTO K VALUES (NULL, 'b')");
    TOEGrid grid;
    grid.setHdbc(db.dbc);
    grid.Columns()[2] = TColumn::text("V", 80, true);
    QStringList failures;
    grid.OnUpdateFailed = [&](TOEGrid*, int, quint16, quint16, const QString& t) { failures << t; };
    grid.setSQL("SELECT NAME, V FROM K ORDER BY V");
    ASSERT_TRUE(grid.Execute());
    ASSERT_EQ(grid.Statement()->mode(), TKeysetStmt::Mode::Keyset);
    grid.commitCellText(2, 1, "x");
    grid.ApplyUpdates();
    EXPECT_EQ(failures, QStringList{"The row of table K has a NULL key value and cannot be written."});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM K WHERE V = 'x'"), "0");
}

// A value changed by another connection in any shown column, of any type,
// makes the write fail as "already updated" and stays as they stored it.
TEST_P(KeyedWrites, ChangeElsewhereInAnyShownColumnIsAConflict)
{
    db->exec(pg() ? "CREATE TABLE C (ID INTEGER PRIMARY KEY, R DOUBLE PRECISION, N NUMERIC(10,2), D DATE, "
                    "TS TIMESTAMP, TM TIME, LONGTEXT VARCHAR(255), NOTE VARCHAR(20))"
                  : "CREATE TABLE C (ID INTEGER PRIMARY KEY, R DOUBLE, N NUMERIC(10,2), D DATE, "
                    "TS TIMESTAMP, TM TIME, LONGTEXT VARCHAR(255), NOTE VARCHAR(20))");
    const QString text255 = repeat("t", 255);
    struct Case {
        const char* column;
        QString theirs;  // SQL literal another connection stores
        QString check;   // the stored text afterwards
    };
    const Case cases[] = {
        {"R", "99.25", "99.25"},
        {"N", "12.34", "12.34"},
        {"D", "'2030-12-31'", "2030-12-31"},
        {"TS", "'2030-12-31 10:00:00'", "2030-12-31 10:00:00"},
        {"TM", "'23:59:58'", "23:59:58"},
        {"LONGTEXT", "'" + text255.left(254) + "u'", text255.left(254) + "u"},  // beyond 254 bytes
        {"R", "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        db->exec("DELETE FROM C");
        db->exec("INSERT INTO C VALUES (1, 1.5, 2.25, '2001-02-03', '2001-02-03 04:05:06', '04:05:06', '" + text255 +
                 "', 'n')");
        TKeysetStmt& s = open("SELECT ID, R, N, D, TS, TM, LONGTEXT, NOTE FROM C");
        db->exec(QStringLiteral("UPDATE C SET %1 = %2").arg(c.column, c.theirs));
        for (int col = 1; col < 8; ++col) s.ColRecord(col)->Indicators[0] = SQL_IGNORE;
        ASSERT_TRUE(s.PutColText(8, 1, "mine"));
        bool written = true;
        odbc([&] { written = s.UpdateRow(1); });
        EXPECT_FALSE(written);
        EXPECT_EQ(s.RowStatus(1), SQL_ROW_UPDATED);
        EXPECT_EQ(db->scalar("SELECT NOTE FROM C"), "n");
        QString stored = db->scalar(QStringLiteral("SELECT %1 FROM C").arg(c.column));
        if (stored.startsWith(c.check)) stored = c.check;  // 99.25 may read 99.25000...
        EXPECT_EQ(stored, c.check);
    }
}

// Re-reads and writes use the parameter values of the last Execute, whatever
// the window's buffer holds by then.
TEST_P(KeyedWrites, ChangedParameterBufferDoesNotRedirectWrites)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, WHO VARCHAR(20), V VARCHAR(20))");
    db->exec("INSERT INTO T VALUES (1, 'bob', 'b1')");
    db->exec("INSERT INTO T VALUES (2, 'eve', 'e1')");
    char who[256] = "bob";
    grid = std::make_unique<TOEGrid>();
    grid->setHdbc(db->dbc);
    grid->Columns()[2] = TColumn::text("V", 80, true);
    grid->OnUpdateFailed = [this](TOEGrid*, int, quint16, quint16, const QString& t) { failures << t; };
    grid->setSQL("SELECT ID, V FROM T WHERE WHO = (?)");
    ASSERT_TRUE(grid->BindParam(1, SQL_C_CHAR, who, SQL_CHAR));
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    strcpy(who, "eve");  // the window prepares its next execution
    grid->commitCellText(2, 1, "b2");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
    EXPECT_EQ(db->scalar("SELECT V FROM T WHERE ID = 1"), "b2");
    EXPECT_EQ(db->scalar("SELECT V FROM T WHERE ID = 2"), "e1");
    EXPECT_EQ(grid->cell(2, 1), "b2");
}

// The record navigator's statement writes and re-reads the one row by its key:
// a row changed or deleted elsewhere is reported with the grid's texts, an own
// edit is kept, and a control value that does not convert is reported.
TEST_P(KeyedWrites, NavigatorPostAndDeleteDetectChangesElsewhere)
{
    db->exec("CREATE TABLE U (NAME VARCHAR(255) PRIMARY KEY, DESCR VARCHAR(40), N INTEGER)");
    for (const char* n : {"ann", "bob", "cid"})
        db->exec(QStringLiteral("INSERT INTO U VALUES ('%1', 'd %1', 1)").arg(n));
    struct Case {
        const char* elsewhere;  // run by another connection after the row was shown; may be empty
        bool deleting;
        const char* descr;      // typed into the description edit
        const char* number;     // typed into the number edit
        const char* error;      // reported through OnError; empty: done
        const char* stored;     // bob's description afterwards ("" when gone)
        const char* shown;      // the description edit afterwards
    };
    const Case cases[] = {
        {"", false, "mine", "2", "", "mine", "mine"},
        {"UPDATE U SET DESCR = 'theirs' WHERE NAME = 'bob'", false, "mine", "1",
         "Update failed because row is already updated.", "theirs", "theirs"},
        {"DELETE FROM U WHERE NAME = 'bob'", false, "mine", "1", "Update failed because row is deleted.", "", "d cid"},
        {"", false, "mine", "two", pg() ? "The value \"two\" is not valid for column n." : "The value \"two\" is not valid for column N.",
         "d bob", "mine"},  // kept for the user to put right
        {"UPDATE U SET N = 5 WHERE NAME = 'bob'", true, "", "", "Delete failed because row is already updated.",
         "d bob", "d bob"},
        {"", true, "", "", "", "", "d cid"},  // the row that followed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.elsewhere) + c.descr + c.number);
        db->exec("DELETE FROM U WHERE NAME = 'bob'");
        db->exec("INSERT INTO U VALUES ('bob', 'd bob', 1)");
        QWidget form;
        auto* descr = bound<TOEEdit>(form, 2);
        auto* number = bound<TOEEdit>(form, 3);
        QStringList errors;
        TOEExtHstmt& nav = openNav(form, "SELECT NAME, DESCR, N FROM U ORDER BY NAME", errors);
        odbc([&] { nav.Next(); });
        ASSERT_EQ(nav.mode(), TKeysetStmt::Mode::Keyset);
        ASSERT_EQ(descr->text(), "d bob");
        if (*c.elsewhere) db->exec(c.elsewhere);
        if (c.deleting) {
            nav.Delete();
        } else {
            descr->setText(c.descr);
            number->setText(c.number);
            nav.Post();
        }
        EXPECT_EQ(errors, *c.error ? QStringList{c.error} : QStringList{});
        EXPECT_EQ(db->scalar("SELECT DESCR FROM U WHERE NAME = 'bob'"), c.stored);
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM U"), *c.stored ? "3" : "2");
        EXPECT_EQ(descr->text(), c.shown);
    }
}

// Records deleted in turn from the first (in the navigator, or elsewhere
// while it shows the first) leave the navigator on the record that followed
// them, none passed over.
TEST_P(KeyedWrites, NavigatorMovesOnPastDeletedRecordsToTheNextOne)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 8);
    QStringList errors;
    QWidget form;
    auto* id = bound<TOEEdit>(form, 1, false);
    TOEExtHstmt& nav = openNav(form, "SELECT ID, NAME FROM T ORDER BY ID", errors);
    for (const int next : {2, 3, 4}) {
        odbc([&] { nav.Delete(); });
        EXPECT_EQ(id->text(), QString::number(next));
    }
    QWidget again;
    id = bound<TOEEdit>(again, 1, false);
    TOEExtHstmt& other = openNav(again, "SELECT ID, NAME FROM T ORDER BY ID", errors);
    ASSERT_EQ(id->text(), "4");
    db->exec("DELETE FROM T WHERE ID IN (4, 5)");
    odbc([&] { other.Next(); });
    EXPECT_EQ(id->text(), "6");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Between fetches the statement holds no read transaction (a SQLite
// checkpoint completes, a PostgreSQL ALTER TABLE does not wait), and reading
// on afterwards goes on after the last row read, deletions meanwhile or not.
TEST_P(KeyedWrites, OpenStatementHoldsNoReadTransactionAndReadsOnFromItsPlace)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 5000);
    stmt = std::make_unique<TKeysetStmt>();
    stmt->SetHdbc(db->dbc);
    stmt->SetExtendedFetch(true);
    stmt->SetRowSetSize(64);
    stmt->SetSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(stmt->Prepare() && stmt->Execute() && stmt->FetchFirst()); });
    ASSERT_EQ(stmt->mode(), TKeysetStmt::Mode::Keyset);
    ASSERT_FALSE(stmt->EndReached());
    if (pg())
        EXPECT_NO_THROW(db->exec("SET lock_timeout = '2s'; ALTER TABLE T ADD COLUMN X INTEGER"));
    else
        EXPECT_EQ(db->scalar("PRAGMA wal_checkpoint(TRUNCATE)"), "0");  // 0: not kept from completing
    // Read already (the last of them, 65, ends the first rows read before the
    // reader is connected): they keep their place, as deleted. Not read yet:
    // they never show.
    for (const int id : {10, 65, 66, 4000}) db->exec(QStringLiteral("DELETE FROM T WHERE ID = %1").arg(id));
    QList<int> ids;
    odbc([&] {
        for (bool found = stmt->FetchFirst(); found; found = stmt->FetchNext())
            for (int i = 1; i <= int(stmt->RowsFetched()); ++i)
                ids << (stmt->RowStatus(i) == SQL_ROW_DELETED ? -1 : stmt->ColText(1, i).toInt());
    });
    EXPECT_TRUE(stmt->EndReached());
    QList<int> want;
    for (int id = 1; id <= 5000; ++id) {
        if (id == 10 || id == 65) want << -1;
        else if (id != 66 && id != 4000) want << id;
    }
    ASSERT_EQ(ids.size(), want.size());
    for (int i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], want[i]) << "position " << i;
}

// Rows that sort alike may come in another order from a read limited to the
// first rows than from the whole result: read on in rowsets, every row of a
// longer result still shows exactly once.
TEST_P(KeyedWrites, RowsSortingAlikeAreEachReadOnce)
{
    db->exec("CREATE TABLE T (GRP INTEGER DEFAULT 0 NOT NULL, ID INTEGER NOT NULL, NAME VARCHAR(20), "
             "PRIMARY KEY (GRP, ID))");
    db->fillNumbered("T", 3000);
    db->exec("UPDATE T SET GRP = ID % 3, NAME = 'g' || (ID % 7)");
    const struct {
        const char* sql;
        int idCol;
    } cases[] = {
        {"SELECT ID, NAME FROM T WHERE ID > ? ORDER BY NAME", 1},
        // A result column named as a key column is what is sorted by.
        {"SELECT NAME AS GRP, ID FROM T ORDER BY GRP", 2},
        {"SELECT NAME AS ID, ID AS N FROM T ORDER BY GRP, ID", 2},
    };
    for (const auto& c : cases) {
        const QString sql = c.sql;
        SCOPED_TRACE(c.sql);
        SQLINTEGER above = 0;
        stmt = std::make_unique<TKeysetStmt>();
        stmt->SetHdbc(db->dbc);
        stmt->SetExtendedFetch(true);
        stmt->SetRowSetSize(64);
        stmt->SetSQL(sql);
        QList<int> ids;
        odbc([&] {
            ASSERT_TRUE(stmt->Prepare());
            ASSERT_EQ(stmt->mode(), TKeysetStmt::Mode::Keyset) << stmt->driverCursorReason().toStdString();
            if (sql.contains('?')) {
                ASSERT_TRUE(stmt->BindParamTyped(1, SQL_C_SLONG, &above, SQL_INTEGER));
            }
            ASSERT_TRUE(stmt->Execute());
            for (bool found = stmt->FetchFirst(); found; found = stmt->FetchNext())
                for (int i = 1; i <= int(stmt->RowsFetched()); ++i) ids << stmt->ColText(c.idCol, i).toInt();
        });
        std::sort(ids.begin(), ids.end());
        QList<int> want;
        for (int id = 1; id <= 3000; ++id) want << id;
        EXPECT_EQ(ids, want);
    }
}

// A memo and an image show long text and long binary columns; bytes that are
// no picture are refused.
TEST_P(KeyedWrites, ExecutingAgainReadsWhatIsStoredForResultsAroundOneRowset)
{
    // Group g holds sizes[g] rows: none, one, and either side of a rowset of 16.
    const int sizes[] = {0, 1, 15, 16, 17, 40};
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, GRP INTEGER, NAME VARCHAR(20))");
    int id = 0;
    for (int g = 0; g < int(std::size(sizes)); ++g)
        for (int i = 0; i < sizes[g]; ++i, ++id)
            db->exec(QStringLiteral("INSERT INTO T (ID, GRP, NAME) VALUES (%1, %2, 'n%1')").arg(id).arg(g));
    const auto stored = [&](int g) {
        QList<int> ids;
        for (const QString& v : db->scalar(QStringLiteral("SELECT %1 FROM T WHERE GRP = %2")
                                               .arg(pg() ? "COALESCE(string_agg(ID::text, ','), '')" : "COALESCE(group_concat(ID), '')")
                                               .arg(g))
                                    .split(',', Qt::SkipEmptyParts))
            ids << v.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    SQLINTEGER group = 0;
    stmt = std::make_unique<TKeysetStmt>();
    stmt->SetHdbc(db->dbc);
    stmt->SetExtendedFetch(true);
    stmt->SetRowSetSize(16);
    stmt->SetSQL("SELECT ID, NAME FROM T WHERE GRP = ? ORDER BY ID");
    odbc([&] { ASSERT_TRUE(stmt->Prepare() && stmt->BindParamTyped(1, SQL_C_SLONG, &group, SQL_INTEGER)); });
    ASSERT_EQ(stmt->mode(), TKeysetStmt::Mode::Keyset) << stmt->driverCursorReason().toStdString();
    // Every group in turn, back again, then each left after its first rowset;
    // a row added or removed between two executions shows at the next.
    const int order[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 5, 1, 5, 4, 2};
    for (int step = 0; step < int(std::size(order)); ++step) {
        group = order[step];
        SCOPED_TRACE(QStringLiteral("step %1, group %2").arg(step).arg(group).toStdString());
        if (step == 12) db->exec(QStringLiteral("INSERT INTO T (ID, GRP, NAME) VALUES (1000, 1, 'new')"));
        if (step == 14) db->exec("DELETE FROM T WHERE ID = (SELECT MIN(ID) FROM T WHERE GRP = 4)");
        const bool whole = step < 11;
        QList<int> ids;
        odbc([&] {
            ASSERT_TRUE(stmt->Execute());
            for (bool found = stmt->FetchFirst(); found; found = whole && stmt->FetchNext())
                for (int i = 1; i <= int(stmt->RowsFetched()); ++i) ids << stmt->ColText(1, i).toInt();
        });
        const QList<int> want = stored(group);
        EXPECT_EQ(ids, whole ? want : want.mid(0, 16));
        if (whole) {
            EXPECT_TRUE(stmt->EndReached());
        }
    }
}

TEST_P(KeyedWrites, BoundMemoAndImageShowLongData)
{
    db->exec(pg() ? "CREATE TABLE M (ID INTEGER PRIMARY KEY, NOTE TEXT, PIC BYTEA)"
                  : "CREATE TABLE M (ID INTEGER PRIMARY KEY, NOTE TEXT, PIC BLOB)");
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(dot.save(&buf, "BMP"));
    const QString longText = repeat("long text ", 500);
    db->exec(QStringLiteral("INSERT INTO M VALUES (1, '%1', %2)")
                 .arg(longText, pg() ? "'\\x" + bmp.toHex() + "'" : "X'" + bmp.toHex() + "'"));
    db->exec(pg() ? "INSERT INTO M VALUES (2, 'two', '\\x00010203')" : "INSERT INTO M VALUES (2, 'two', X'00010203')");
    QWidget form;
    auto* memo = new TOEMemo(&form);
    memo->setPopulateCol(2);
    auto* image = new TOEImage(&form);
    image->setPopulateCol(3);
    TOEExtHstmt nav(&form);
    nav.SetHdbc(db->dbc);
    nav.SetConcurrencyType(SQL_CONCUR_ROWVER);
    odbc([&] {
        nav.Populate(&form);
        ASSERT_TRUE(nav.ExecSQL("SELECT ID, NOTE, PIC FROM M ORDER BY ID"));
        nav.First();
    });
    EXPECT_EQ(memo->toPlainText(), longText);
    EXPECT_EQ(image->pixmap().size(), QSize(2, 2));
    try {
        nav.Next();
        ADD_FAILURE() << "bytes that are no picture were shown";
    } catch (const ODBCOther& e) {
        EXPECT_STREQ(e.what(), "Invalid picture format.");
    }
}

namespace {
// A picture of noise, so that it does not compress below size bytes.
QByteArray noisePng(int size)
{
    QImage img(160, 160, QImage::Format_RGB32);
    QRandomGenerator gen(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, gen.generate());
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    EXPECT_GT(png.size(), size);
    return png;
}
}  // namespace

// A changed memo or image of the navigator's row is written whole by key with
// the row's other columns, or refused as they are; an unchanged one is left
// as stored, NULL included.
TEST_P(KeyedWrites, BoundMemoAndImageAreWrittenWholeByKey)
{
    db->exec(pg() ? "CREATE TABLE M (ID INTEGER PRIMARY KEY, NOTE TEXT, PIC BYTEA, NAME VARCHAR(20))"
                  : "CREATE TABLE M (ID INTEGER PRIMARY KEY, NOTE TEXT, PIC BLOB, NAME VARCHAR(20))");
    // 100 KB of text with what a display could change: non-ASCII, tabs, lines,
    // non-breaking and trailing blanks.
    QString big;
    for (int i = 0; big.size() < 100 * 1024; ++i)
        big += QStringLiteral("line %1\t\u00e9\u65e5\u00a0 end  \n").arg(i);
    const QString bigChanged = big.left(big.size() - 1) + QStringLiteral("!");  // last byte only
    const QByteArray png = noisePng(50 * 1024);
    const QByteArray dot = QByteArray::fromHex("424d3a000000000000003600000028000000010000000100000001001800000000"
                                               "000400000000000000000000000000000000000000ff0000");
    auto blob = [&](const std::optional<QByteArray>& b) {
        if (!b) return QStringLiteral("NULL");
        return pg() ? QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(b->toHex()))
                    : QStringLiteral("X'%1'").arg(QString::fromLatin1(b->toHex()));
    };
    auto text = [](const std::optional<QString>& t) { return t ? SqlText::quote(*t) : QStringLiteral("NULL"); };
    using Text = std::optional<QString>;
    using Bytes = std::optional<QByteArray>;
    struct Case {
        const char* what;
        Text note0;          // stored before
        Bytes pic0;
        Text note;           // typed into the memo; none: left as shown
        Bytes pic;           // set as the picture (empty: cleared); none: left
        QString elsewhere;   // run by another connection once the row is shown
        QString error;       // reported through OnError; empty: written
        Text noteAfter;      // stored afterwards
        Bytes picAfter;
    };
    const Case cases[] = {
        {"large values", QString("old"), dot, big, png, {}, {}, big, png},
        {"to NULL", QString("old"), dot, QString("null "), QByteArray(), {}, {}, {}, {}},
        {"NULL left as it is", {}, {}, {}, {}, {}, {}, {}, {}},
        {"from NULL", {}, {}, QString("new"), dot, {}, {}, QString("new"), dot},
        {"empty text is not NULL", QString("old"), {}, QString(""), {}, {}, {}, QString(""), {}},
        {"unchanged large text, other column", big, png, {}, {}, {}, {}, big, png},
        {"text changed elsewhere past its first pieces", big, dot, QString("mine"), {},
         "UPDATE M SET NOTE = " + SqlText::quote(bigChanged) + " WHERE ID = 1",
         "Update failed because row is already updated.", bigChanged, dot},
        {"picture changed elsewhere, text written here", QString("old"), dot, QString("mine"), {},
         "UPDATE M SET PIC = " + blob(png) + " WHERE ID = 1", "Update failed because row is already updated.",
         QString("old"), png},
        {"row deleted elsewhere", QString("old"), dot, {}, png, "DELETE FROM M WHERE ID = 1",
         "Update failed because row is deleted.", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM M");
        db->exec(QStringLiteral("INSERT INTO M VALUES (1, %1, %2, 'n1')").arg(text(c.note0), blob(c.pic0)));
        db->exec("INSERT INTO M VALUES (2, 'two', NULL, 'n2')");
        QWidget form;
        auto* memo = bound<TOEMemo>(form, 2);
        auto* image = bound<TOEImage>(form, 3, false);
        auto* name = bound<TOEEdit>(form, 4);
        QStringList errors;
        TOEExtHstmt& nav = openNav(form, "SELECT ID, NOTE, PIC, NAME FROM M ORDER BY ID", errors);
        ASSERT_EQ(nav.mode(), TKeysetStmt::Mode::Keyset) << nav.driverCursorReason().toStdString();
        auto bytes = [](const Text& t) { return t ? Bytes(t->toUtf8()) : Bytes(); };
        if (!c.note0) {
            EXPECT_EQ(memo->toPlainText(), "NULL");
        }
        EXPECT_EQ(memo->longValue(), bytes(c.note0));
        EXPECT_EQ(image->longValue(), c.pic0);
        if (!c.elsewhere.isEmpty()) db->exec(c.elsewhere);
        if (c.note) memo->setPlainText(*c.note);
        if (c.pic) odbc([&] { image->setPicture(*c.pic); });
        name->setText("n1 changed");
        nav.Post();
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList{} : QStringList{c.error});
        const bool gone = c.error.contains("deleted");
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM M"), gone ? "1" : "2");
        if (gone) continue;
        EXPECT_EQ(db->scalar("SELECT NAME FROM M WHERE ID = 1"), c.error.isEmpty() ? "n1 changed" : "n1");
        // Whole values, compared by the database itself.
        const QString noteIs = c.noteAfter ? "NOTE = " + text(c.noteAfter) : QStringLiteral("NOTE IS NULL");
        const QString picIs = c.picAfter ? "PIC = " + blob(c.picAfter) : QStringLiteral("PIC IS NULL");
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM M WHERE ID = 1 AND " + noteIs), "1")
            << db->scalar("SELECT LENGTH(NOTE) FROM M WHERE ID = 1").toStdString();
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM M WHERE ID = 1 AND " + picIs), "1")
            << db->scalar("SELECT LENGTH(PIC) FROM M WHERE ID = 1").toStdString();
        // The row as stored is shown again, and a second Post has nothing to write.
        EXPECT_EQ(memo->longValue(), bytes(c.noteAfter));
        EXPECT_EQ(image->longValue(), c.picAfter);
        EXPECT_FALSE(memo->longChanged() || image->longChanged());
        errors.clear();
        nav.Post();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
}

// Rows that cannot be told apart, or whose statement has no key, keep their
// long data: the change is refused with its reason. (SQLite tells rows of a
// table without key apart by their row identifier.)
TEST_P(KeyedWrites, MemoOfRowWithoutUniqueKeyIsRefused)
{
    db->exec("CREATE TABLE N (NAME VARCHAR(20), NOTE TEXT)");
    struct Case {
        const char* sql;
        int next;             // moves after the first row
        const char* refusal;  // how it ends with: reported through OnError
        bool byRowId;         // SQLite writes it, by row identifier
    };
    const Case cases[] = {
        {"SELECT NAME, NOTE FROM N ORDER BY NOTE", 0, "Update failed because of unknown reason.", true},
        {"SELECT NAME, NOTE FROM N ORDER BY NOTE", 2, "The row of table N has a NULL key value and cannot be written.",
         true},
        {"SELECT DISTINCT NAME, NOTE FROM N ORDER BY NOTE", 0,
         "cannot be written: the statement's rows have no key to write it by.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " " + std::to_string(c.next));
        db->exec("DELETE FROM N");
        db->exec("INSERT INTO N VALUES ('a', 'x')");
        db->exec("INSERT INTO N VALUES ('a', 'x')");
        db->exec("INSERT INTO N VALUES (NULL, 'y')");
        QWidget form;
        auto* memo = bound<TOEMemo>(form, 2);
        QStringList errors;
        TOEExtHstmt& nav = openNav(form, c.sql, errors);
        odbc([&] {
            for (int i = 0; i < c.next; ++i) nav.Next();
        });
        memo->setPlainText("changed");
        nav.Post();
        const bool written = c.byRowId && !pg();
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM N WHERE NOTE = 'changed'"), written ? "1" : "0");
        if (written) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.at(0).endsWith(c.refusal)) << errors.at(0).toStdString();
    }
}

// Keys beyond the pages kept in memory wait in a temporary file and come back
// as they were, changes included; memory stays that of the pages in memory.
TEST(Keyset, KeysBeyondMemoryComeBackFromTheFile)
{
    TKeyset keys;
    const int n = TKeyset::kPageRows * (TKeyset::kPagesInMemory * 2 + 3) + 17;
    auto keyOf = [](int i) {
        return QList<TKeyset::Part>{{QByteArray::number(i), false}, {QByteArray(), i % 7 == 0}};
    };
    for (int i = 0; i < n; ++i) keys.append(keyOf(i), quint64(i) + 1);
    keys.setDeleted(5);
    keys.setVersion(6, 99);
    keys.replaceKey(7, {{"seven", false}});
    const qint64 held = keys.bytes();
    for (int i = n - 1; i >= 0; i -= 3) {  // every page, back to front
        SCOPED_TRACE(i);
        if (i == 7) {
            EXPECT_EQ(keys.key(i).at(0).bytes, "seven");
        } else {
            const QList<TKeyset::Part> k = keys.key(i);
            ASSERT_EQ(k.size(), 2);
            EXPECT_EQ(k.at(0).bytes, QByteArray::number(i));
            EXPECT_EQ(k.at(1).null, i % 7 == 0);
        }
        EXPECT_EQ(keys.version(i), i == 6 ? 99u : quint64(i) + 1);
        EXPECT_EQ(keys.deleted(i), i == 5);
    }
    EXPECT_EQ(keys.size(), n);
    EXPECT_LT(keys.bytes(), 2 * held + 1024 * 1024);
    EXPECT_LT(held, qint64(TKeyset::kPagesInMemory + 2) * TKeyset::kPageRows * 64);  // the pages in memory only
}

// Only the cells edited are written: a double shown with 15 digits or a
// timestamp's fraction in another column stays as stored. What is written
// keeps all its digits, and another writer's change below the digits shown
// is a conflict.
TEST_P(KeyedWrites, OnlyEditedCellsAreWrittenWholeAndAChangeInTheirLastDigitIsSeen)
{
    db->exec(pg() ? "CREATE TABLE F (ID INTEGER PRIMARY KEY, D DOUBLE PRECISION, R REAL, TS TIMESTAMP, NOTE VARCHAR(20))"
                  : "CREATE TABLE F (ID INTEGER PRIMARY KEY, D DOUBLE, R REAL, TS TIMESTAMP, NOTE VARCHAR(20))");
    struct Case {
        int col;               // result column edited
        const char* text;      // typed into it
        const char* theirs;    // another writer's change after the grid read the row, or none
        const char* check;     // holds for the stored row 1 afterwards
        const char* failure;   // reported, or none
    };
    const Case cases[] = {
        {5, "mine", nullptr, "NOTE = 'mine'", nullptr},
        {2, "1.0000000000000002", nullptr, "D > 1", nullptr},
        {4, "03/01/2024  03:04:05.678901000", nullptr, "TS >= '2024-01-03 03:04:05.6'", nullptr},
        {5, "mine", "D = 0.3", "NOTE = 'n'", "Update failed because row is already updated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        db->exec("DELETE FROM F");
        // Row 2 is row 1 as first stored, never shown: what "unchanged" means.
        for (int id : {1, 2})
            db->exec(QStringLiteral("INSERT INTO F VALUES (%1, 0.30000000000000004, 1.0000001, "
                                    "'2024-01-02 03:04:05.678901', 'n')").arg(id));
        failures.clear();
        openGrid("SELECT ID, D, R, TS, NOTE FROM F WHERE ID = 1", {2, 3, 4, 5});
        if (c.theirs) db->exec(QStringLiteral("UPDATE F SET %1 WHERE ID = 1").arg(c.theirs));
        grid->commitCellText(c.col, 1, c.text);
        odbc([&] { grid->ApplyUpdates(); });
        EXPECT_EQ(failures, c.failure ? QStringList{c.failure} : QStringList());
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM F WHERE ID = 1 AND %1").arg(c.check)), "1");
        // Every other column as stored before.
        QStringList same;
        for (const char* col : {"D", "R", "TS"})
            if (QString(col) != QString("D,R,TS").split(',').value(c.col - 2) && !(c.theirs && QString(col) == "D"))
                same << QStringLiteral("a.%1 = b.%1").arg(col);
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM F a, F b WHERE a.ID = 1 AND b.ID = 2 AND " +
                             same.join(" AND ")),
                  "1");
    }
}

// A computed column, an aggregate the statement knows nothing of among them,
// ties a result row to no one row of a table: nothing is written or deleted
// through the statement, and the grid says why.
TEST_P(KeyedWrites, StatementsWithComputedColumnsWriteNothing)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 3);
    struct Case {
        QString sql;
        QString computed;  // as the refusal names it
        int edit;          // result column edited, 0: the row deleted
    };
    // (The PostgreSQL driver's own cursor runs no aggregate it does not know.)
    const QString agg = pg() ? "max(ID)" : "json_group_object('k', NAME)";
    const Case cases[] = {
        {"SELECT " + agg + " FROM T", agg, 0},
        {"SELECT " + agg + " AS J FROM T", agg, 0},
        {"SELECT ID, NAME, abs(ID) FROM T ORDER BY ID", "abs(ID)", 0},
        {"SELECT ID, NAME, abs(ID) FROM T ORDER BY ID", "abs(ID)", 2},
        {"SELECT ID, NAME, (SELECT COUNT(*) FROM T) FROM T ORDER BY ID", "(SELECT COUNT(*) FROM T)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString() + " " + std::to_string(c.edit));
        failures.clear();
        openGrid(c.sql, {1, 2}, false);
        EXPECT_EQ(grid->Statement()->mode(), TKeysetStmt::Mode::DriverCursor);
        if (c.edit) {
            grid->commitCellText(c.edit, 1, "mine");
        } else {
            grid->setRow(1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(grid.get(), &press);
        }
        odbc([&] { grid->ApplyAll(); });
        EXPECT_EQ(failures, QStringList{"The rows of this statement cannot be written: its column " + c.computed +
                                        " is computed, not a column of a table."});
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T"), "3");
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T WHERE NAME = 'mine'"), "0");
    }
}

// PostgreSQL's FROM ONLY names the table after it, and writes leave the
// tables inheriting it alone; elsewhere ONLY is a table's own name.
TEST_P(KeyedWrites, FromOnlyNamesTheTableAfterIt)
{
    if (pg()) {
        db->exec("CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        db->exec("CREATE TABLE C (EXTRA INTEGER) INHERITS (P)");
        db->exec("INSERT INTO C VALUES (1, 'child', 0)");  // the same key, in the inheriting table
    } else {
        db->exec("CREATE TABLE ONLY (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        db->exec("CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        db->exec("INSERT INTO ONLY VALUES (1, 'only')");
    }
    db->exec("INSERT INTO P VALUES (1, 'parent')");
    struct Case {
        const char* sql;
        int edit;        // result column edited, 0: the row deleted
        bool pgOnly;     // with an alias after the table: PostgreSQL's syntax only
    };
    const Case cases[] = {
        {"SELECT ID, NAME FROM ONLY P ORDER BY ID", 2, false},
        {"SELECT X.ID, X.NAME FROM ONLY P X ORDER BY X.ID", 2, true},
        {"SELECT ID, NAME FROM ONLY P", 0, false},
    };
    const QString shown = pg() ? "parent" : "only";
    const QString table = pg() ? "ONLY P" : "ONLY";
    for (const Case& c : cases) {
        if (c.pgOnly && !pg()) continue;
        SCOPED_TRACE(c.sql);
        failures.clear();
        openGrid(c.sql, {2});
        ASSERT_EQ(grid->cell(2, 1), shown);
        if (c.edit) {
            grid->commitCellText(2, 1, "mine");
        } else {
            grid->setRow(1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(grid.get(), &press);
        }
        odbc([&] { grid->ApplyAll(); });
        EXPECT_TRUE(failures.isEmpty()) << failures.join('|').toStdString();
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM " + table + (c.edit ? " WHERE NAME = 'mine'" : "")),
                  c.edit ? "1" : "0");
        // The other table, the inheriting one on PostgreSQL, as it was.
        EXPECT_EQ(db->scalar(pg() ? "SELECT NAME FROM C" : "SELECT NAME FROM P"), pg() ? "child" : "parent");
        db->exec("DELETE FROM " + table);
        db->exec(QStringLiteral("INSERT INTO %1 (ID, NAME) VALUES (1, '%2')").arg(pg() ? "P" : "ONLY", shown));
    }
}

// A commit the database refuses (a deferred constraint) fails the write with
// the driver's own text, and the row stays as it was.
TEST_P(KeyedWrites, ARefusedCommitCarriesTheDriversText)
{
    if (!pg()) db = std::make_unique<GridDb>(GetParam(), "KWFK", QMap<QString, QString>{{"FKSupport", "1"}});
    db->exec("CREATE TABLE P (ID INTEGER PRIMARY KEY)");
    db->exec("CREATE TABLE K (ID INTEGER PRIMARY KEY, REF INTEGER REFERENCES P (ID) DEFERRABLE INITIALLY DEFERRED)");
    db->exec("INSERT INTO P VALUES (1)");
    db->exec("INSERT INTO K VALUES (1, 1)");
    openGrid("SELECT ID, REF FROM K", {2});
    grid->commitCellText(2, 1, "99");
    try {
        grid->ApplyUpdates();
        ADD_FAILURE() << "no exception";
    } catch (const ODBCError& e) {
        EXPECT_EQ(e.message(), "ODBC Error");
        ASSERT_TRUE(e.HasDiagnostic());
        EXPECT_EQ(e.SqlState().size(), 5);
        EXPECT_TRUE(e.DriverText().contains("foreign key", Qt::CaseInsensitive)) << e.DriverText().toStdString();
        TODBCError* err = db->env->Error();
        ASSERT_TRUE(err->GetError());
        EXPECT_EQ(err->ErrorMsg, e.DriverText());
    }
    EXPECT_EQ(db->scalar("SELECT REF FROM K"), "1");
}

// A parameter bound through the plain statement's interface is the keyed
// statement's too: its re-reads and companions bind the same buffer.
TEST_P(KeyedWrites, AParameterBoundThroughThePlainStatementIsKept)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, WHO VARCHAR(20), V VARCHAR(20))");
    db->exec("INSERT INTO T VALUES (1, 'bob', 'b1')");
    db->exec("INSERT INTO T VALUES (2, 'eve', 'e1')");
    char who[256] = "eve";
    stmt = std::make_unique<TKeysetStmt>();
    stmt->SetHdbc(db->dbc);
    stmt->SetExtendedFetch(true);
    stmt->SetSQL("SELECT ID, V FROM T WHERE WHO = ?");
    THstmt& plain = *stmt;
    odbc([&] {
        ASSERT_TRUE(stmt->Prepare());
        ASSERT_TRUE(plain.BindParamTyped(1, SQL_C_CHAR, who, SQL_CHAR));
        ASSERT_TRUE(stmt->Execute() && stmt->FetchFirst());
    });
    ASSERT_EQ(stmt->mode(), TKeysetStmt::Mode::Keyset) << stmt->driverCursorReason().toStdString();
    EXPECT_EQ(stmt->ColString(1), "2");
    odbc([&] {
        ASSERT_TRUE(stmt->PutColText(2, 1, "mine"));
        stmt->ColRecord(1)->Indicators[0] = SQL_IGNORE;
        EXPECT_TRUE(stmt->UpdateRow(1));
    });
    EXPECT_EQ(db->scalar("SELECT V FROM T WHERE ID = 2"), "mine");
}

QRS_BOTH_DRIVERS(KeyedWrites);
