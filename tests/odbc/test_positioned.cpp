// Positioned update and delete through the cursor on single-table results, and
// the hooks through which record controls take part in them.
#include "ODBCError.h"
#include "OdbcFixture.h"
#include "TRowPopulator.h"

#include <sqlext.h>

namespace {

class Positioned : public OdbcTest {
protected:
    // Extended fetch, row-version concurrency and a keyset cursor are the settings these
    // positioned updates and deletes run with; the statement is returned unexecuted.
    THstmt* updatable(int rowSetSize = 1)
    {
        THstmt* s = stmt();
        s->SetExtendedFetch(true);
        s->SetConcurrencyType(SQL_CONCUR_ROWVER);
        s->SetCursorType(SQL_CURSOR_KEYSET_DRIVEN);
        s->SetRowSetSize(SQLUSMALLINT(rowSetSize));
        return s;
    }
    // Returns the NAME of the row with that ID through the fixture's scalar; a deleted row reads
    // as "".
    QString nameOf(int id) { return scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = %1").arg(id)); }
};

TEST_P(Positioned, UpdateRowWritesTheEditedRowOnly)
{
    makeNamedRows(5);
    struct Case {
        int rowSetSize, start, row;  // rowset size, its first row, the rowset row edited
    };
    for (const Case& c : {Case{1, 2, 1}, Case{3, 1, 2}, Case{3, 2, 3}}) {
        // Resets NAME to 'r' plus ID before each case, so earlier edits don't carry over.
        exec("UPDATE T SET NAME = 'r' || ID");
        THstmt* s = updatable(c.rowSetSize);
        ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
        ASSERT_TRUE(s->FetchAbsolute(c.start));
        ASSERT_EQ(s->RowsFetched(), SQLULEN(c.rowSetSize));
        ASSERT_TRUE(s->PutColText(2, c.row, "Zoë Müller"));
        EXPECT_TRUE(s->UpdateRow(SQLUSMALLINT(c.row)));
        // Rowset rows are 1-based: a rowset of 3 starting at row 2, editing row 3, gives ID 2 + 3
        // - 1 = 4.
        const int edited = c.start + c.row - 1;
        for (int id = 1; id <= 5; ++id)
            EXPECT_EQ(nameOf(id), id == edited ? QString("Zoë Müller") : "r" + QString::number(id))
                << "rowset " << c.rowSetSize << " from " << c.start << " row " << c.row << ": id " << id;
        // Each case runs on a fresh statement; this one is freed before the next starts.
        delete s;
    }
}

TEST_P(Positioned, NullIsWrittenAndARefusedTextLeavesTheColumnAlone)
{
    makeNamedRows(2);
    THstmt* s = updatable();
    ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    ASSERT_TRUE(s->FetchFirst());
    // The text "null" writes SQL NULL, which nameOf reads back as "NULL".
    ASSERT_TRUE(s->PutColText(2, 1, "null"));
    ASSERT_TRUE(s->UpdateRow(1));
    EXPECT_EQ(nameOf(1), "NULL");
    ASSERT_TRUE(s->FetchNext());
    // A 300-character text is refused: PutColText returns false and marks the column SQL_IGNORE,
    // so the update leaves it alone.
    EXPECT_FALSE(s->PutColText(2, 1, QString(300, QLatin1Char('y'))));
    EXPECT_EQ(s->ColRecord(2)->Indicators[0], SQL_IGNORE);
    // A non-numeric ID is refused as well, so the UpdateRow below changes nothing.
    EXPECT_FALSE(s->PutColText(1, 1, "not a number"));
    ASSERT_TRUE(s->UpdateRow(1));
    EXPECT_EQ(nameOf(2), "r2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "2");
}

TEST_P(Positioned, DeleteRowRemovesTheCurrentRow)
{
    makeNamedRows(3);
    THstmt* s = updatable();
    ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    ASSERT_TRUE(s->FetchAbsolute(2));
    // Deletes row 1 of the current rowset, which after FetchAbsolute(2) is ID 2.
    EXPECT_TRUE(s->DeleteRow(1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "2");
    EXPECT_EQ(nameOf(2), "");
    EXPECT_EQ(nameOf(3), "r3");
}

TEST_P(Positioned, AnUpdateTheDatabaseRefusesRaisesWithItsDiagnostic)
{
    makeNamedRows(2);
    THstmt* s = updatable();
    ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    ASSERT_TRUE(s->FetchFirst());
    // Giving row 1 the other row's ID makes the database refuse the update.
    ASSERT_TRUE(s->PutColText(1, 1, "2"));  // the key of the other row
    ASSERT_TRUE(s->PutColText(2, 1, "never"));
    EXPECT_THROW(s->UpdateRow(1), ODBCError);
    ASSERT_TRUE(env->Error()->GetError());
    EXPECT_EQ(env->Error()->SqlState.size(), 5);
    // After the refusal both rows keep their names.
    EXPECT_EQ(nameOf(1), "r1");
    EXPECT_EQ(nameOf(2), "r2");
}

// Stands in for the record controls: shows column 2 and writes one edited value.
class FakeControls : public TRowPopulator {
public:
    // Counts how often Populate asks the controls to bind.
    void Bind(THstmt&) override { ++binds; }
    void ShowRow(THstmt& s) override { shown << s.ColString(2); }
    // Records each column's indicator on entry, then writes the edited text into column 2 of
    // rowset row 1.
    void PutRow(THstmt& s) override
    {
        indicatorsOnEntry.clear();
        for (int c = 1; c <= s.NumCols(); ++c) indicatorsOnEntry << s.ColRecord(c)->Indicators[0];
        s.PutColText(2, 1, edited);
    }
    int binds = 0;
    QStringList shown;
    QList<SQLLEN> indicatorsOnEntry;
    QString edited;
};

TEST_P(Positioned, PopulateModeShowsEachFetchedRowAndTakesOnlyTheControlsValues)
{
    makeNamedRows(2);
    FakeControls controls;
    THstmt* s = updatable();
    // The populator is set before Populate, which binds it once and stores the container.
    s->Populator = &controls;
    QObject container;  // the statement needs no widgets for its controls' parent
    EXPECT_TRUE(s->Populate(&container, false));
    EXPECT_EQ(controls.binds, 1);
    EXPECT_EQ(s->Container(), &container);
    EXPECT_FALSE(s->Recursive());
    ASSERT_TRUE(s->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    ASSERT_TRUE(s->FetchFirst());
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(controls.shown, (QStringList{"r1", "r2"}));
    controls.edited = "from the edit box";
    // UpdateRow(0) gets the values from the populator's PutRow: every column starts as SQL_IGNORE,
    // so only what the controls put is written.
    ASSERT_TRUE(s->UpdateRow(0));
    EXPECT_EQ(controls.indicatorsOnEntry, (QList<SQLLEN>{SQL_IGNORE, SQL_IGNORE}));
    EXPECT_EQ(nameOf(2), "from the edit box");
    // After Depopulate, fetched rows are no longer handed to ShowRow.
    s->Depopulate();
    EXPECT_FALSE(s->FetchNext());
    ASSERT_TRUE(s->FetchFirst());
    EXPECT_EQ(controls.shown.size(), 2) << "no longer shown after Depopulate";
}

QRS_BOTH_DRIVERS(Positioned);

}  // namespace
