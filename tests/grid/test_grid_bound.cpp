// The bound grid on both drivers: loading, the sliding window, marking and
// writing back, and the keyset statement's positioned operations on joins.
#include "GridDb.h"
#include "SchemaInstaller.h"
#include "ScriptedDialogs.h"
#include "TKeysetStmt.h"
#include "THenv.h"
#include "TODBCError.h"
#include "TOEDBNavigator.h"
#include "TOEComboBox.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// Counter for data source names: each SetUp increments it first, so the tests in one run get
// GRID1, GRID2 and so on, and no two share a name.
int g_seq = 0;

// One call of OnUpdateFailed or OnDeleteFailed: the grid row, the row status the failure reports
// (compared with SQL_ROW_UPDATED or SQL_ROW_DELETED), the grid's own mark (compared with
// grUpdated) and the message text.
struct Failure {
    int row;
    quint16 result, grid;
    QString text;
};

// Fixture run once per driver. Each test gets a new GridDb and a shown TOEGrid bound to its
// connection. Every failure callback lands in failures, so tests can assert how many write-backs
// were refused and why.
class BoundGrid : public ::testing::TestWithParam<TestDriver> {
protected:
    // Runs f; an ODBC failure fails the test with the driver's diagnostic.
    template <class F>
    void odbc(F f, int line = __builtin_LINE())
    {
        // Passes on the caller's line, so a failure points at the test's line and not at this
        // helper.
        db->odbc(f, line);
    }

    void SetUp() override
    {
        // The name from ++g_seq gives this test its own data source, so tables made by one test
        // never meet another's.
        db = std::make_unique<GridDb>(GetParam(), QStringLiteral("GRID%1").arg(++g_seq));
        grid = std::make_unique<TOEGrid>();
        grid->setObjectName(QStringLiteral("OEGrid1"));
        // The fixed size and show() give the grid a real viewport, so VisibleRows and TopRow have
        // values the scrolling tests can step by.
        grid->resize(420, 300);
        grid->show();
        grid->setHdbc(db->dbc);
        // Appends each reported failure; the tests check failures afterwards, and several require
        // it to stay empty.
        grid->OnUpdateFailed = [this](TOEGrid*, int row, quint16 r, quint16 g, const QString& t) {
            failures.push_back({row, r, g, t});
        };
        // The same callable handles refused deletes, so both kinds of failure go to the one list
        // in the order they happen.
        grid->OnDeleteFailed = grid->OnUpdateFailed;
    }
    void TearDown() override
    {
        // The grid goes first because setHdbc gave it db->dbc; its statement must be released
        // while that connection still exists.
        grid.reset();
        db.reset();
    }

    // Grid row showing the row whose column col reads text, or -1.
    int rowWith(int col, const QString& text) const
    {
        // Scans only the rows below the fixed header rows and returns the first match, so callers
        // that assert a result > 0 know a data row was found.
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
            if (grid->cell(col, r) == text) return r;
        return -1;
    }
    // The current row is set first because the Delete key acts on it. sendEvent delivers the key
    // at once, so the mark is in place when the call returns.
    void pressDelete(int row)
    {
        grid->setRow(row);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &press);
    }
    QString marker(int row) const
    {
        // Column 0 shows a picture from its Pictures list as a row's mark, chosen by the cell
        // state's Index. A negative Index means no picture and gives an empty string; tests expect
        // "TICK" after an edit and "CROSS" after a delete.
        const TCellState st = grid->cellState(0, row);
        return st.Index < 0 ? QString() : grid->Columns().at(0).Pictures.at(st.Index).Display;
    }

    std::unique_ptr<GridDb> db;
    std::unique_ptr<TOEGrid> grid;
    std::vector<Failure> failures;
    // Answers the dialogs the code under test opens and keeps the text of the last one, as the
    // navigator test uses.
    ScriptedDialogs dialogs;
};

// The RADIUS schema with a user who has two attribute rows alike in value,
// order and flag, for different attributes.
class AttributeGrid : public BoundGrid {
protected:
    // Builds a keyed join over the installed schema and finds bob's two rows in the grid. The
    // tests edit, delete or toggle these rows.
    void SetUp() override
    {
        // The base SetUp must run first: it creates db and grid, which everything below uses.
        BoundGrid::SetUp();
        SchemaInstaller installer;
        ASSERT_TRUE(installer.installOnDataSource(db->dsn, {}, {})) << installer.errorText().toStdString();
        // Bob's rows for ATTID 1 and 6, and eve's for 6, differ only in their key columns. A write
        // keyed on anything less would hit more than one of them.
        db->exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('bob', 1, 'same', 0, 1)");
        db->exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('bob', 6, 'same', 0, 1)");
        db->exec("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('eve', 6, 'same', 0, 1)");
        name1 = db->scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 1");
        name6 = db->scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 6");
        ASSERT_FALSE(name1.isEmpty());

        // Column i of the grid shows result column i. Only Value is editable (third argument).
        // Required is a check box whose checked and unchecked stored values are "1" and "0".
        TColumns& cols = grid->Columns();
        cols[1] = TColumn::text("LogonName", 0);
        cols[2] = TColumn::text("Attribute", 120);
        cols[3] = TColumn::text("Value", 120, true);
        cols[4] = TColumn::text("Order", 40);
        cols[5] = TColumn::checkBox("Required", 60, "1", "0");
        grid->setMaxGridItems(128);
        // The parameter takes the logon name, so the result holds only one user's rows, ordered by
        // attribute name.
        grid->setSQL("SELECT U.LOGONNAME,  A.ATTName, U.ATTValue, U.AttOrder, U.ATTRequired FROM ATTUSEDB U "
                     "INNER JOIN ATTDB A ON U.ATTID = A.ATTID WHERE U.LOGONNAME = (?) ORDER BY A.ATTName");
        // BindParam takes logon's address, so Execute reads whatever the buffer holds at that
        // moment; one test depends on this by changing it before executing again.
        strcpy(logon, "bob");
        ASSERT_TRUE(grid->BindParam(1, SQL_C_CHAR, logon, SQL_CHAR));
        odbc([&] { ASSERT_TRUE(grid->Execute()); });
        // Positioned writes on the join need keyset mode. If the statement fell back to the
        // driver's cursor, the reason is printed.
        ASSERT_EQ(grid->Statement()->mode(), TKeysetStmt::Mode::Keyset)
            << grid->Statement()->driverCursorReason().toStdString();
        // Both must be > 0 because grid row 0 is the header; -1 would mean the attribute's row is
        // missing.
        row1 = rowWith(2, name1);
        row6 = rowWith(2, name6);
        ASSERT_GT(row1, 0);
        ASSERT_GT(row6, 0);
    }
    // The name and id are put into the SQL text as given, so this is only for the fixed values the
    // tests pass. The default user is bob.
    QString value(int attId, const char* who = "bob") const
    {
        return db->scalar(QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = '%1' AND ATTID = %2")
                              .arg(who)
                              .arg(attId));
    }

    // A member buffer, so the address bound as the parameter stays valid for the whole test.
    char logon[256] = {0};
    QString name1, name6;
    // -1 until SetUp finds the rows, which it asserts it does.
    int row1 = -1, row6 = -1;
};
}  // namespace

// With no rows, the grid still shows one empty data row. Neither Delete nor an edit marks it, and
// ApplyAll writes nothing.
TEST_P(BoundGrid, EmptyResultShowsOneEmptyRowThatCannotBeMarked)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    grid->Columns()[2] = TColumn::text("Name", 80, true);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    // FixedRows plus one: the single empty row.
    EXPECT_EQ(grid->RowCount(), grid->FixedRows() + 1);
    EXPECT_EQ(grid->cell(1, 1), "");
    pressDelete(1);
    grid->commitCellText(2, 1, "x");
    EXPECT_EQ(marker(1), "");
    EXPECT_EQ(grid->Record(1)->GridRowStatus, TOEGrid::grNone);
    EXPECT_TRUE(grid->ApplyAll());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T"), "0");
}

// Five rows fill part of a block. Only those rows appear, a NULL shows as the text "NULL", and
// scrolling does not load another block.
TEST_P(BoundGrid, FewerRowsThanABlockFillOnlyTheirRows)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 5);
    db->exec("UPDATE T SET NAME = NULL WHERE ID = 4");
    grid->Columns()[1] = TColumn::text("Number", 50);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    EXPECT_EQ(grid->RowCount(), grid->FixedRows() + 5);
    EXPECT_EQ(grid->cell(1, 5), "5");
    EXPECT_EQ(grid->cell(2, 4), "NULL");
    // The window's title stays; a column it did not describe takes the driver's name.
    EXPECT_EQ(grid->Columns().at(1).Title, "Number");
    // The driver's name for the column is used as it reports it: SQLite keeps NAME as written, and
    // PostgreSQL folds the unquoted identifier to lower case.
    EXPECT_EQ(grid->Columns().at(2).Title, GetParam() == TestDriver::SQLite ? "NAME" : "name");
    // One fixed column plus the two result columns.
    EXPECT_EQ(grid->ColCount(), 3);
    grid->setTopRow(3);
    // Moving the top row within the only block loads nothing more, so one block stays loaded,
    // starting at block 1.
    EXPECT_EQ(grid->Blocks(), 1);
    EXPECT_EQ(grid->FirstBlock(), 1);
}

// With no fixed column, the result columns start at grid column 0. Edit and delete marks still go
// on the right rows and are written by ApplyAll.
TEST_P(BoundGrid, WithoutFixedColumnsRowsAreStillMarkedAndWritten)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 3);
    grid->setFixedCols(0);
    grid->Columns()[1] = TColumn::text("Name", 80, true);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    EXPECT_EQ(grid->cell(0, 2), "2");  // the first result column is grid column 0
    grid->commitCellText(1, 2, "two");
    pressDelete(3);
    // Grid row 2 is result row 2 (ID 2) because one header row stays fixed.
    EXPECT_EQ(grid->Record(2)->GridRowStatus, TOEGrid::grUpdated);
    EXPECT_EQ(grid->Record(3)->GridRowStatus, TOEGrid::grDeleted);
    odbc([&] { grid->ApplyAll(); });
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 2"), "two");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T"), "2");
}

// The cell text "null" is written as SQL NULL, not as the string. scalar reports it as "NULL", and
// row 3 is left unchanged.
TEST_P(BoundGrid, TypedNullIsWrittenAsSqlNull)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AT TIMESTAMP, ON_DAY DATE)");
    db->fillNumbered("T", 3);  // a row with dates is written like any other
    db->exec("UPDATE T SET AT = '2024-05-06 07:08:09', ON_DAY = '2024-05-06' WHERE ID = 2");
    grid->Columns()[2] = TColumn::text("Name", 80, true);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    grid->commitCellText(2, 2, "null");
    // Typing the text already marks the row, before anything is written.
    EXPECT_EQ(marker(2), "TICK");
    grid->ApplyUpdates();
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 2"), "NULL");
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 3"), "n3");
    // A row written without failure loses its mark.
    EXPECT_EQ(marker(2), "");
    EXPECT_TRUE(failures.empty());
}

// Pages through 10000 rows to the end and back. At each step the visible rows must match the block
// window's formula, and marked rows must reach the database when their block leaves the window.
TEST_P(BoundGrid, ScrollingToTheEndAndBackKeepsVisibleRowsAndWritesMarkedRowsBack)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 10000);
    grid->Columns()[2] = TColumn::text("Name", 80, true);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    const int f = grid->FixedRows();
    // R in the formula below: how many result rows make one block.
    const int r = grid->WorkingRowSetSize();
    // Row r of the grid shows result row (FirstBlock - 1) * R + r - F + 1.
    auto shown = [&](int row) { return grid->cell(1, row).toInt(); };
    // For example, with F = 1, R = 64 and FirstBlock 3, grid row 10 must show (3 - 1) * 64 + 10 -
    // 1 + 1 = 138.
    auto expected = [&](int row) { return (grid->FirstBlock() - 1) * r + row - f + 1; };
    auto lastVisible = [&] { return grid->TopRow() + grid->VisibleRows() - 1; };
    // The rows shown are those the window says, and the value v is among them.
    auto check = [&](int v) {
        bool seen = false;
        for (int row = grid->TopRow(); row <= lastVisible(); ++row) {
            if (grid->Record(row)->ResultRowStatus == SQL_ROW_DELETED) continue;  // shows empty
            if (shown(row) != expected(row)) return false;
            seen = seen || shown(row) == v;
        }
        return seen;
    };

    // With F fixed rows, grid row F + 2 is result row 3 while block 1 is first.
    grid->commitCellText(2, f + 2, "edited");  // result row 3
    pressDelete(f + 4);                         // result row 5
    EXPECT_EQ(marker(f + 4), "CROSS");

    int slides = 0;
    int lastFirst = grid->FirstBlock();
    // Each step moves the last visible row to the top, so one row overlaps between screens. The
    // 2000-step cap stops a grid that never reaches the end.
    for (int step = 0; step < 2000 && shown(lastVisible()) != 10000; ++step) {
        const int before = shown(lastVisible());
        grid->setTopRow(lastVisible());
        ASSERT_TRUE(check(before)) << "step " << step;
        // A change of FirstBlock means the window slid and a block was dropped.
        if (grid->FirstBlock() != lastFirst) ++slides;
        lastFirst = grid->FirstBlock();
        // Checked only right after the first slide, when block 1, which holds the marked rows, has
        // just left.
        if (grid->FirstBlock() == 2 && slides == 1) {
            // Block 1 left the window: its marked rows were written.
            EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 3"), "edited");
            EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T WHERE ID = 5"), "0");
        }
    }
    // 10000 rows cannot fit in the window, so reaching the end must have taken many slides.
    EXPECT_GT(slides, 100);
    EXPECT_EQ(shown(lastVisible()), 10000);
    EXPECT_NE(grid->EndBlock(), 0);
    // The loaded rows never exceed the grid's working limit, however far it scrolled.
    EXPECT_LE(grid->RowCount() - f, grid->WorkingMaxGridItems());
    // At the end, every one of the 10000 keys has been read.
    EXPECT_EQ(grid->Statement()->KeysRead(), 10000);

    // Scrolls back up a screen at a time, clamped at the first data row, until block 1 is first
    // again and at the top.
    for (int step = 0; step < 2000 && !(grid->FirstBlock() == 1 && grid->TopRow() == f); ++step) {
        const int before = shown(grid->TopRow());
        // The new top is one screen up, so the old top row becomes the last visible row; this
        // keeps the overlap check working.
        grid->setTopRow(qMax(f, grid->TopRow() - grid->VisibleRows() + 1));
        ASSERT_TRUE(check(before)) << "step " << step << " top " << grid->TopRow() << " first "
                                   << grid->FirstBlock() << " shows " << shown(grid->TopRow()) << " was "
                                   << before << " rows " << grid->RowCount();
    }
    EXPECT_EQ(grid->FirstBlock(), 1);
    EXPECT_EQ(shown(f), 1);
    // Coming back reads block 1 again, so the rows show what was written: the edit, and an empty
    // row for the delete.
    EXPECT_EQ(grid->cell(2, f + 2), "edited");
    EXPECT_EQ(grid->cell(1, f + 4), "");  // the deleted row shows empty
    EXPECT_TRUE(failures.empty());
}

// With 16-row blocks and three blocks loaded, applying updates (accepted or refused) must leave
// each loaded grid row showing its own result row. No block's rows may be overwritten by the
// statement's last-read rowset.
TEST_P(BoundGrid, ApplyingMarksLeavesEveryLoadedBlockShowingItsOwnRows)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 200);
    grid->Columns()[2] = TColumn::text("Name", 80, true);
    grid->setRowSetSize(16);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    const int f = grid->FixedRows();
    // editedRow 40 lies in block 3 (result rows 33 to 48), the last block loaded, while grid row F
    // + 1 (result row 2) lies in block 1.
    const struct {
        const char* name;
        bool all;
        int editedRow;  // result row edited before applying, 0 none
        bool refused;   // the confirmation is answered No
    } cases[] = {
        {"updates, nothing marked", false, 0, false},
        {"updates, a row of the last block marked", false, 40, false},
        {"updates refused: the edited rows show what is stored", false, 40, true},
        {"all, nothing marked", true, 0, false},
        {"all, a row of the last block marked", true, 40, false},
        {"all refused", true, 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The confirmation callback returns the case's answer; refusing should drop the marks and
        // write nothing.
        grid->OnUpdate = [&](TOEGrid*, const QString&) { return !c.refused; };
        // Each case executes again, so marks and the window start fresh.
        odbc([&] { ASSERT_TRUE(grid->Execute()); });
        QApplication::processEvents();  // the view lays out its new rows
        // Scrolling a little: the window grows to three blocks without sliding.
        for (int step = 0; step < 10 && grid->Blocks() < 3; ++step)
            grid->setTopRow(grid->TopRow() + grid->VisibleRows() - 1);
        ASSERT_GE(grid->Blocks(), 3);
        ASSERT_EQ(grid->FirstBlock(), 1);
        if (c.editedRow) {
            grid->commitCellText(2, f + 1, "edited too");  // a row of the first block
            grid->commitCellText(2, f + c.editedRow - 1, "edited");
        }
        // The lambda runs exactly one of the two, as the case says.
        odbc([&] { c.all ? grid->ApplyAll() : grid->ApplyUpdates(); });
        // The statement's buffer holds the last block read; no other block takes its rows.
        for (int row = f; row < f + grid->Blocks() * 16; ++row)
            ASSERT_EQ(grid->cell(1, row), QString::number(row - f + 1)) << "grid row " << row;
        // A refused apply shows the stored n2 and n40 again, clears the marks and writes nothing.
        if (c.refused) {
            EXPECT_EQ(grid->cell(2, f + 1), "n2");
            EXPECT_EQ(grid->cell(2, f + c.editedRow - 1), QStringLiteral("n%1").arg(c.editedRow));
            EXPECT_EQ(marker(f + c.editedRow - 1), "");
            EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T WHERE NAME LIKE 'edited%'"), "0");
        } else if (c.editedRow) {
            EXPECT_EQ(grid->cell(2, f + 1), "edited too");
            // The stored names go back to n2 and n40, so later cases (including the refused ones,
            // which expect them) start from the same data.
            db->exec("UPDATE T SET NAME = 'n2' WHERE ID = 2");
            EXPECT_EQ(grid->cell(2, f + c.editedRow - 1), "edited");
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = %1").arg(c.editedRow)), "edited");
            db->exec(QStringLiteral("UPDATE T SET NAME = 'n%1' WHERE ID = %1").arg(c.editedRow));
        }
    }
    EXPECT_TRUE(failures.empty());
}

// After the window slides, the first arrow key is ignored because it was aimed at the rows shown
// before the slide. The next one moves as usual.
TEST_P(BoundGrid, FirstSelectionAfterASlideIsRefused)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 2000);
    grid->setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    grid->setFocus();
    auto down = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &press);
    };
    grid->setRow(grid->FixedRows());
    down();  // before any slide a selection moves the current row
    EXPECT_EQ(grid->Row(), grid->FixedRows() + 1);
    // Pages down until the window slides to block 2; the cap stops a grid that never slides.
    for (int i = 0; i < 100 && grid->FirstBlock() == 1; ++i)
        grid->setTopRow(grid->TopRow() + grid->VisibleRows() - 1);
    ASSERT_EQ(grid->FirstBlock(), 2);
    const int row = grid->Row();
    down();
    EXPECT_EQ(grid->Row(), row);  // aimed at the rows shown before the slide
    down();
    EXPECT_EQ(grid->Row(), row + 1);
}

// Each statement a window of the console runs through a grid must get keyset mode and report its
// column count. This covers joins and single tables.
TEST_P(AttributeGrid, EveryGridStatementOfTheConsoleRunsKeyed)
{
    struct Case {
        const char* sql;
        int cols;
    };
    const Case cases[] = {
        {"Select A.ATTName, G.AttValue, G.AttOrder, G.AttRequired, G.GroupID FROM ATTGRPDT G INNER JOIN ATTDB A "
         "ON G.ATTID = A.ATTID WHERE G.GroupID = (?) ORDER BY A.ATTName", 5},
        {"Select ALL N.NASIPAddress, N.NASName, N.Secret, V.VendorName from NAS N INNER JOIN VENDOR V ON "
         "N.NASVendorID = V.VendorID ORDER BY V.VendorName", 4},
        {"SELECT ALL A.ATTID,  A.ATTEncoding, A.ATTName,  A.ATTType,  V.VendorName FROM ATTDB A INNER JOIN VENDOR V "
         "ON A.ATTVendor = V.VendorID ORDER BY V.VendorName", 5},
        {"SELECT ATTValues, ATTValueName, ATTEncoding, ATTID FROM ATTVALUE WHERE ATTID = ? ORDER BY ATTValueName", 4},
        {"SELECT ALL VendorID, VendorName FROM VENDOR ORDER BY VendorID", 2},
        {"SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG ORDER BY RTime", 5},
        {"SELECT LogonName, SessionID, SessionDate, SessionStartTime, SessionTime FROM SSTIME WHERE LogonName = ?", 5},
    };
    // A SMALLINT value for the GroupID and ATTID parameters. Statements filtered by logon name
    // take logon, which SetUp set to "bob".
    qint16 id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TOEGrid g;
        g.setHdbc(db->dbc);
        g.setSQL(c.sql);
        odbc([&] {
            // The binding is chosen by the SQL text: the two numeric filters take id, any other
            // statement with a ? takes logon, and the rest bind nothing.
            if (QString(c.sql).contains("GroupID = (?)") || QString(c.sql).contains("ATTID = ?"))
                g.BindParam(1, SQL_C_SSHORT, &id, SQL_SMALLINT);
            else if (QString(c.sql).contains('?'))
                g.BindParam(1, SQL_C_CHAR, logon, SQL_CHAR);
            ASSERT_TRUE(g.Execute());
        });
        EXPECT_EQ(g.Statement()->mode(), TKeysetStmt::Mode::Keyset) << g.Statement()->driverCursorReason().toStdString();
        EXPECT_EQ(g.Statement()->NumCols(), c.cols);
    }
}

// Both NAS rows join the same vendor row. Writing one row's Secret must touch only that NAS, and
// writing the joined VendorName must change the VENDOR row and not NAS's own VendorName column.
TEST_P(AttributeGrid, EditingANasSecretThroughTheVendorJoinChangesOnlyThatNas)
{
    db->exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.1', 'a', 's', 0, 'Standard RADIUS')");
    db->exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.2', 'b', 's', 0, 'Standard RADIUS')");
    TOEGrid g;
    g.resize(400, 300);
    g.setHdbc(db->dbc);
    g.Columns()[3] = TColumn::text("Secret", 80, true);
    g.setSQL("Select ALL N.NASIPAddress, N.NASName, N.Secret, V.VendorName from NAS N INNER JOIN VENDOR V ON "
             "N.NASVendorID = V.VendorID ORDER BY N.NASIPAddress");
    odbc([&] { ASSERT_TRUE(g.Execute()); });
    ASSERT_EQ(g.cell(1, 2), "10.0.0.2");
    g.commitCellText(3, 2, "new secret");
    odbc([&] { g.ApplyUpdates(); });
    EXPECT_EQ(db->scalar("SELECT Secret FROM NAS WHERE NASIPAddress = '10.0.0.2'"), "new secret");
    EXPECT_EQ(db->scalar("SELECT Secret FROM NAS WHERE NASIPAddress = '10.0.0.1'"), "s");
    EXPECT_EQ(db->scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 0"), "Standard RADIUS");

    // A column of the joined table is written to that table's row.
    g.Columns()[4] = TColumn::text("Vendor", 80, true);
    g.commitCellText(4, 1, "Renamed");
    odbc([&] { g.ApplyUpdates(); });
    EXPECT_EQ(db->scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 0"), "Renamed");
    // NAS has its own VendorName column; it keeps the old text in both rows.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM NAS WHERE VendorName = 'Standard RADIUS'"), "2");
    // Row 2 joins the same vendor row, so after the apply it shows the new name even though it was
    // not edited.
    EXPECT_EQ(g.cell(4, 2), "Renamed");
}

// In a table without a key, two rows alike in every column may never both change from one edit.
// The row with distinct values is written on both drivers.
TEST_P(BoundGrid, RowsOfATableWithoutKeyAreNeverChangedTwice)
{
    db->exec("CREATE TABLE S (WHO VARCHAR(20), N INTEGER)");
    db->exec("INSERT INTO S VALUES ('a', 1)");
    db->exec("INSERT INTO S VALUES ('a', 1)");
    db->exec("INSERT INTO S VALUES ('b', 2)");
    grid->Columns()[1] = TColumn::text("Who", 80, true);
    grid->setSQL("SELECT WHO, N FROM S ORDER BY N");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    ASSERT_EQ(grid->Statement()->mode(), TKeysetStmt::Mode::Keyset);
    // Grid row 1 is one of the two ('a', 1) rows; grid row 3 is ('b', 2).
    grid->commitCellText(1, 1, "x");
    grid->commitCellText(1, 3, "y");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_EQ(db->scalar("SELECT WHO FROM S WHERE N = 2"), "y");
    if (GetParam() == TestDriver::SQLite) {
        // The driver's row identifier tells the two alike rows apart.
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM S WHERE WHO = 'x'"), "1");
        EXPECT_TRUE(failures.empty());
    } else {
        // Nothing tells them apart: neither changes, and the grid says so.
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM S WHERE WHO = 'a'"), "2");
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].text, "Update failed because of unknown reason.");
    }
}

// Executing again discards marks and runs with the bound buffer's current content. After switching
// to eve, one row shows and nothing is written.
TEST_P(AttributeGrid, ExecutingAgainReadsTheParameterBufferAsItIsNow)
{
    grid->commitCellText(3, row1, "dropped");  // marks do not survive a new result set
    strcpy(logon, "eve");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    EXPECT_EQ(grid->RowCount(), grid->FixedRows() + 1);
    EXPECT_EQ(grid->cell(1, 1), "eve");
    EXPECT_EQ(marker(1), "");
    odbc([&] { grid->ApplyUpdates(); });
    EXPECT_EQ(value(1), "same");
}

// Editing bob's ATTID 6 row changes only that row. Bob's ATTID 1 row and eve's row hold the same
// value, order and flag and must stay, and the joined ATTDB row is not written.
TEST_P(AttributeGrid, EditingOneJoinedRowChangesOnlyThatBaseRow)
{
    grid->commitCellText(3, row6, "changed");
    EXPECT_EQ(marker(row6), "TICK");
    grid->ApplyUpdates();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(value(6), "changed");
    EXPECT_EQ(value(1), "same");
    EXPECT_EQ(value(6, "eve"), "same");
    EXPECT_EQ(db->scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 6"), name6);
    EXPECT_EQ(grid->cell(3, row6), "changed");
    EXPECT_EQ(marker(row6), "");
}

// A row changed or deleted after it was read must not be overwritten. The grid reports exactly one
// failure with the row's status, shows what is stored now and drops the mark.
TEST_P(AttributeGrid, RowChangedOrDeletedElsewhereIsReportedAndNotOverwritten)
{
    struct Case {
        const char* elsewhere;
        int attId;
        const char* text;
        quint16 status;
        const char* shown;  // the Value cell afterwards: what is stored now
    };
    const Case cases[] = {
        {"UPDATE ATTUSEDB SET ATTValue = 'theirs' WHERE LOGONNAME = 'bob' AND ATTID = 1", 1,
         "Update failed because row is already updated.", SQL_ROW_UPDATED, "theirs"},
        {"DELETE FROM ATTUSEDB WHERE LOGONNAME = 'bob' AND ATTID = 6", 6, "Update failed because row is deleted.",
         SQL_ROW_DELETED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        // Per case, so the count covers only this case's apply.
        failures.clear();
        // A new result set before the outside change, so the keyset still holds the row as it was
        // before that change.
        odbc([&] { ASSERT_TRUE(grid->Execute()); });
        // Looked up again because each Execute may place rows differently.
        const int row = rowWith(2, c.attId == 1 ? name1 : name6);
        db->exec(c.elsewhere);
        grid->commitCellText(3, row, "mine");
        grid->ApplyUpdates();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].text, c.text);
        EXPECT_EQ(failures[0].row, row);
        EXPECT_EQ(failures[0].result, c.status);
        EXPECT_EQ(failures[0].grid, TOEGrid::grUpdated);
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ATTUSEDB WHERE ATTValue = 'mine'"), "0");
        EXPECT_EQ(grid->cell(3, row), c.shown);
        EXPECT_EQ(marker(row), "");
    }
}

// A delete mark wins over an earlier edit and stays through a later one. ApplyAll deletes only
// that base row and leaves the joined ATTDB row.
TEST_P(AttributeGrid, DeleteOverAnUpdateMarkDeletesOnlyThatRow)
{
    grid->commitCellText(3, row6, "edited");
    pressDelete(row6);
    EXPECT_EQ(marker(row6), "CROSS");
    grid->commitCellText(3, row6, "again");  // an edit does not undo the delete mark
    EXPECT_EQ(marker(row6), "CROSS");
    grid->ApplyAll();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ATTUSEDB WHERE LOGONNAME = 'bob' AND ATTID = 6"), "0");
    EXPECT_EQ(value(1), "same");
    EXPECT_EQ(value(6, "eve"), "same");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ATTDB WHERE ATTID = 6"), "1");
    EXPECT_EQ(grid->cell(2, row6), "");
}

TEST_P(AttributeGrid, CheckBoxToggleMarksAndWritesItsValue)
{
    std::vector<QString> changes;
    // Records each change as "col,row,state,value" so one string comparison checks all four.
    grid->OnCheckBoxChanged = [&](TExtendedGrid*, int col, int row, TCheckBoxState st, const QString& v) {
        changes.push_back(QStringLiteral("%1,%2,%3,%4").arg(col).arg(row).arg(int(st)).arg(v));
    };
    // The stored "1" is the column's checked value, so the box starts checked.
    EXPECT_EQ(grid->cellState(5, row1).State, cbChecked);
    ASSERT_TRUE(grid->toggleCheckBox(5, row1));
    EXPECT_EQ(marker(row1), "TICK");
    ASSERT_EQ(changes.size(), 1u);
    // One toggle gives one callback, carrying the unchecked value "0" that will be written.
    EXPECT_EQ(changes[0], QStringLiteral("5,%1,0,0").arg(row1));
    EXPECT_FALSE(grid->toggleCheckBox(4, row1));  // not a check box column
    grid->ApplyUpdates();
    // Only the toggled row takes the new value; bob's ATTID 6 row keeps 1.
    EXPECT_EQ(db->scalar("SELECT ATTRequired FROM ATTUSEDB WHERE LOGONNAME = 'bob' AND ATTID = 1"), "0");
    EXPECT_EQ(db->scalar("SELECT ATTRequired FROM ATTUSEDB WHERE LOGONNAME = 'bob' AND ATTID = 6"), "1");
}

// Refusing the confirmation drops every mark and writes nothing. Two marked rows bring a single
// question.
TEST_P(AttributeGrid, UpdateConfirmationRefusedWritesNothing)
{
    QStringList asked;
    grid->OnUpdate = [&](TOEGrid*, const QString& msg) {
        asked << msg;
        return false;
    };
    grid->commitCellText(3, row1, "a");
    grid->commitCellText(3, row6, "b");
    grid->ApplyUpdates();
    EXPECT_EQ(asked, QStringList{"Apply updates made to rows which are about to be discarded?"});
    EXPECT_EQ(value(1), "same");
    EXPECT_EQ(value(6), "same");
    EXPECT_EQ(marker(row1), "");
}

// A combo column shows the display text of a pair and stores its value. Choosing an item marks
// only that row, passes the stored value to the callback and writes it on apply.
TEST_P(BoundGrid, ComboChoiceMarksAndStoresTheChosenValue)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, TYP VARCHAR(16))");
    db->exec("INSERT INTO T VALUES (1, 'string')");
    db->exec("INSERT INTO T VALUES (2, 'integer')");
    grid->Columns()[2] = TColumn::combo("Type", 80, {{"String", "string"}, {"Number", "integer"}});
    grid->setSQL("SELECT ID, TYP FROM T ORDER BY ID");
    odbc([&] { ASSERT_TRUE(grid->Execute()); });
    EXPECT_EQ(grid->cell(2, 1), "String");
    // Row 2 stores "integer", the second pair, so its state selects index 1.
    EXPECT_EQ(grid->cellState(2, 2).Index, 1);
    std::vector<int> chosen;
    grid->OnComboBoxChanged = [&](TExtendedGrid*, int, int row, int index, const QString& v) {
        // Encodes row and index as one number: row 1, index 1 gives 11.
        chosen.push_back(row * 10 + index);
        EXPECT_EQ(v, "integer");
    };
    grid->chooseComboItem(2, 1, 1);
    EXPECT_EQ(chosen, std::vector<int>{11});
    EXPECT_EQ(marker(1), "TICK");
    EXPECT_EQ(marker(2), "");
    grid->ApplyUpdates();
    EXPECT_EQ(db->scalar("SELECT TYP FROM T WHERE ID = 1"), "integer");
    EXPECT_EQ(grid->cell(2, 1), "Number");
}

// COUNT(*) gives no key to build a keyset from, so the statement falls back to the driver's cursor
// and still shows its row.
TEST_P(BoundGrid, StatementWithoutKeyUsesTheDriversCursor)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 3);
    grid->setSQL("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(grid->Execute());
    EXPECT_EQ(grid->Statement()->mode(), TKeysetStmt::Mode::DriverCursor);
    EXPECT_EQ(grid->cell(1, 1), "3");
}

// The navigator enables buttons from the statement it is linked to. A read-only statement allows
// only the moves; with row-version concurrency, inserts and deletes are allowed too. Controls on
// the form show the current row's columns.
TEST_P(BoundGrid, NavigatorEnablesOnlyMovesForAReadOnlyStatementAndShowsRowsInBoundControls)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 3);
    QWidget form;
    auto* idEdit = new TOEEdit(&form);
    auto* nameEdit = new TOEEdit(&form);
    nameEdit->setPopulateCol(2);
    TOEExtHstmt stmt(&form);
    stmt.SetHdbc(db->dbc);
    TOEDBNavigator nav(&form);
    nav.SetStatement(&stmt);
    // These loops step through the enum by int, so they rely on the moves running from nbFirst to
    // nbLast and the other buttons from nbInsert to nbRefresh.
    for (int b = nbFirst; b <= nbRefresh; ++b) EXPECT_FALSE(nav.button(TNavigateBtn(b))->isEnabled());

    // Populate links the form's bound controls to the statement before any row is fetched.
    odbc([&] { stmt.Populate(&form); });
    odbc([&] { ASSERT_TRUE(stmt.ExecSQL("SELECT ID, NAME FROM T ORDER BY ID")); });
    nav.SetStatement(&stmt);  // linked after executing, as windows do
    odbc([&] { nav.BtnClick(nbFirst); });
    for (int b = nbFirst; b <= nbLast; ++b) EXPECT_TRUE(nav.button(TNavigateBtn(b))->isEnabled());
    for (int b = nbInsert; b <= nbRefresh; ++b) EXPECT_FALSE(nav.button(TNavigateBtn(b))->isEnabled()) << b;
    EXPECT_EQ(idEdit->text(), "1");
    EXPECT_EQ(nameEdit->text(), "n1");
    EXPECT_TRUE(nameEdit->isReadOnly());
    odbc([&] {
        nav.BtnClick(nbNext);
        nav.BtnClick(nbLast);
        nav.BtnClick(nbNext);  // stays on the last row
    });
    EXPECT_EQ(idEdit->text(), "3");

    // The callback sets go, so the insert can start.
    stmt.OnInsert = [](TOEExtHstmt*, bool& go) { go = true; };
    odbc([&] {
        // The statement is released before the concurrency type changes, and then executed again.
        stmt.Release();
        stmt.SetConcurrencyType(SQL_CONCUR_ROWVER);
        ASSERT_TRUE(stmt.ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
        nav.SetStatement(&stmt);
    });
    for (int b = nbFirst; b <= nbRefresh; ++b) EXPECT_TRUE(nav.button(TNavigateBtn(b))->isEnabled()) << b;
    int returned = 0;
    nav.OnReturnToBrowse = [&](TOEDBNavigator*) { ++returned; };
    // Insert is clicked outside odbc; moving with nbFirst leaves insert mode and calls
    // OnReturnToBrowse exactly once.
    nav.BtnClick(nbInsert);
    EXPECT_TRUE(nav.Inserting);
    odbc([&] { nav.BtnClick(nbFirst); });
    EXPECT_FALSE(nav.Inserting);
    EXPECT_EQ(returned, 1);

    // The scripted answer refuses the delete confirmation, so all three rows remain.
    dialogs.answer(Dialogs::Cancel);
    nav.BtnClick(nbDelete);
    EXPECT_EQ(dialogs.lastText(), "Delete Current Record?");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM T"), "3");
    EXPECT_EQ(nav.button(nbPrior)->autoRepeatDelay(), 800);
    EXPECT_EQ(nav.button(nbNext)->autoRepeatInterval(), 600);
    EXPECT_EQ(nav.button(nbDelete)->toolTip(), "Delete Record");
}

// Controls, including those inside child widgets, show the fetched row's columns. UpdateRow writes
// back only the editable ones, so changing a non-editable control has no effect.
TEST_P(BoundGrid, BoundControlsShowTheRowAndWriteBackOnlyEditableOnes)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), NOTE VARCHAR(20))");
    db->exec("INSERT INTO T (ID, NAME) VALUES (1, 'n1')");
    db->exec("INSERT INTO T (ID, NAME) VALUES (2, 'n2')");
    db->exec("INSERT INTO T (ID, NAME) VALUES (3, 'n3')");
    QWidget form;
    auto* name = new TOEEdit(&form);
    name->setPopulateCol(2);
    name->setEditable(true);
    auto* panel = new QWidget(&form);  // controls inside child widgets count too
    auto* note = new TOEEdit(panel);
    note->setPopulateCol(3);
    auto* names = new TOEComboBox(panel);
    names->setPopulateCol(0);
    // The combo box fills its list from its own query, independent of the bound statement's row.
    names->setValues({false, {}, "SELECT NAME FROM T ORDER BY ID"});
    TKeysetStmt stmt(&form);
    stmt.SetHdbc(db->dbc);
    stmt.SetExtendedFetch(true);
    odbc([&] {
        stmt.Populate(&form);
        stmt.SetSQL("SELECT ID, NAME, NOTE FROM T ORDER BY ID");
        ASSERT_TRUE(stmt.Prepare());
        ASSERT_TRUE(stmt.Execute());
        // Fetching result row 2 fills the controls with ID 2's values.
        ASSERT_TRUE(stmt.FetchAbsolute(2));
    });
    EXPECT_EQ(names->count(), 3);
    EXPECT_EQ(names->itemText(2), "n3");
    EXPECT_EQ(name->text(), "n2");
    // The NULL NOTE shows as the text "NULL".
    EXPECT_EQ(note->text(), "NULL");
    name->setText("renamed");
    note->setText("ignored");
    // Writes ID 2's row: NAME from the editable control, while NOTE stays NULL despite the text
    // typed into its control.
    odbc([&] { EXPECT_TRUE(stmt.UpdateRow(1)); });
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 2"), "renamed");
    EXPECT_EQ(db->scalar("SELECT NOTE FROM T WHERE ID = 2"), "NULL");
    EXPECT_EQ(db->scalar("SELECT NAME FROM T WHERE ID = 1"), "n1");
}

// With 150 rows in descending order and 64-row rowsets, each step must land where a keyset cursor
// would. For example, after the end PRIOR gives the last full rowset (IDs 64 down to 1), and
// ABSOLUTE 10 starts at result row 10, which holds ID 141.
TEST_P(BoundGrid, KeysetStatementScrollsLikeAKeysetCursor)
{
    db->exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    db->fillNumbered("T", 150);
    TKeysetStmt stmt;
    stmt.SetHdbc(db->dbc);
    stmt.SetExtendedFetch(true);
    stmt.SetRowSetSize(64);
    stmt.SetSQL("SELECT ID, NAME FROM T ORDER BY ID DESC");
    odbc([&] { ASSERT_TRUE(stmt.Prepare() && stmt.Execute()); });
    ASSERT_EQ(stmt.mode(), TKeysetStmt::Mode::Keyset);
    struct Step {
        SQLUSMALLINT type;
        SQLLEN row;
        bool found;
        int firstId, rows;
    };
    const Step steps[] = {
        {SQL_FETCH_FIRST, 0, true, 150, 64},   {SQL_FETCH_NEXT, 0, true, 86, 64},
        {SQL_FETCH_NEXT, 0, true, 22, 22},     {SQL_FETCH_NEXT, 0, false, 0, 0},
        {SQL_FETCH_PRIOR, 0, true, 64, 64},    {SQL_FETCH_ABSOLUTE, -1, true, 1, 1},
        {SQL_FETCH_ABSOLUTE, 200, false, 0, 0}, {SQL_FETCH_LAST, 0, true, 64, 64},
        {SQL_FETCH_ABSOLUTE, 10, true, 141, 64}, {SQL_FETCH_RELATIVE, -9, true, 150, 64},
        {SQL_FETCH_PRIOR, 0, false, 0, 0},
    };
    // A step that finds nothing skips the content checks; ColText(1, 1) is the first column of the
    // rowset's first row.
    for (const Step& st : steps) {
        SCOPED_TRACE(QStringLiteral("fetch %1 %2").arg(st.type).arg(st.row).toStdString());
        bool found = false;
        odbc([&] { found = stmt.Fetch(st.type, st.row); });
        ASSERT_EQ(found, st.found);
        if (!found) continue;
        EXPECT_EQ(stmt.ColText(1, 1), QString::number(st.firstId));
        EXPECT_EQ(int(stmt.RowsFetched()), st.rows);
    }
    // Changed and deleted rows show in the statuses when the rowset is read again.
    odbc([&] { ASSERT_TRUE(stmt.FetchFirst()); });
    // Changed outside the statement after the first rowset (IDs 150, 149, 148) was read.
    db->exec("UPDATE T SET NAME = 'changed' WHERE ID = 149");
    db->exec("DELETE FROM T WHERE ID = 148");
    // RefreshRow(0) reads the rowset's rows again and sets their statuses without moving the
    // cursor.
    odbc([&] { ASSERT_TRUE(stmt.RefreshRow(0)); });
    EXPECT_EQ(stmt.RowStatus(1), SQL_ROW_SUCCESS);
    EXPECT_EQ(stmt.RowStatus(2), SQL_ROW_UPDATED);
    EXPECT_EQ(stmt.ColText(2, 2), "changed");
    EXPECT_EQ(stmt.RowStatus(3), SQL_ROW_DELETED);
    EXPECT_EQ(int(stmt.RowsFetched()), 64);
    odbc([&] { ASSERT_TRUE(stmt.FetchFirst()); });
    EXPECT_EQ(stmt.RowStatus(2), SQL_ROW_SUCCESS);  // changed since last read: no longer
    EXPECT_EQ(stmt.RowStatus(3), SQL_ROW_DELETED);  // a gone row stays in its place
    stmt.Release();
}

// Without a write-ahead log a streaming reader would hold a lock that blocks
// every writer: an open grid holds none, neither after its first rows nor
// after reading on past them.
TEST(RollbackJournal, OpenGridDoesNotBlockWriters)
{
    // The DELETE journal mode means no write-ahead log, so a reader's lock would block writers.
    // The timeout bounds how long a blocked write can wait.
    GridDb db(TestDriver::SQLite, "GRIDJOURNAL", {{"JournalMode", "DELETE"}, {"Timeout", "2000"}});
    const QString dsn = db.dsn;
    TestEnv::exec(dsn, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    for (int i = 1; i <= 200; ++i) TestEnv::exec(dsn, QStringLiteral("INSERT INTO T VALUES (%1, 'n')").arg(i));
    // Confirms the option took effect; otherwise the test would prove nothing about locking.
    ASSERT_EQ(TestEnv::scalar(dsn, "PRAGMA journal_mode"), "delete");
    TOEGrid grid;
    grid.setHdbc(db.dbc);
    grid.setSQL("SELECT ID, NAME FROM T ORDER BY ID");
    ASSERT_TRUE(grid.Execute());
    // A write while the grid holds its first rows must not throw.
    EXPECT_NO_THROW(TestEnv::exec(dsn, "UPDATE T SET NAME = 'other' WHERE ID = 150"));
    grid.Columns()[2].Editable = true;
    grid.commitCellText(2, 1, "first");
    grid.ApplyUpdates();
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT NAME FROM T WHERE ID = 1"), "first");
    // Reads on past the first rowset, then writes again with the grid open.
    ASSERT_TRUE(grid.Statement()->Fetch(SQL_FETCH_NEXT, 0));
    EXPECT_NO_THROW(TestEnv::exec(dsn, "UPDATE T SET NAME = 'next' WHERE ID = 199"));
    ASSERT_TRUE(grid.Statement()->Fetch(SQL_FETCH_LAST, 0));
    // The last rowset of 200 rows with 64 per rowset starts at ID 200 - 64 + 1 = 137.
    EXPECT_EQ(grid.Statement()->ColText(1, 1), "137");
    EXPECT_NO_THROW(TestEnv::exec(dsn, "UPDATE T SET NAME = 'last' WHERE ID = 200"));
}

// Both fixtures run every test on SQLite and on PostgreSQL, with each instance named by
// testDriverName.
INSTANTIATE_TEST_SUITE_P(Drivers, BoundGrid, ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
INSTANTIATE_TEST_SUITE_P(Drivers, AttributeGrid, ::testing::Values(TestDriver::SQLite, TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
