// The scrollable statement behind the record navigator: moves that stay at the
// ends, Cancel/Post/Refresh/Delete/Insert with their events, and failures
// reported through OnError.
#include "Dialogs.h"
#include "ODBCOther.h"
#include "OdbcFixture.h"
#include "ScriptedDialogs.h"
#include "TOEExtHstmt.h"

#include <sqlext.h>

namespace {

// Each test starts from table T holding rows 1 to 4, named r1 to r4, on each driver in turn.
class ExtHstmt : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        makeNamedRows(4);
    }

    // A scrollable statement that records its events; updatable unless told.
    TOEExtHstmt* open(bool updatable = true)
    {
        auto* x = new TOEExtHstmt(owner.get());
        x->setObjectName("Hstmt1");
        if (updatable) x->SetConcurrencyType(SQL_CONCUR_ROWVER);
        // note builds one handler per event name, capturing the name so a single lambda serves
        // every After event.
        const auto note = [this](const char* name) { return [this, name](TOEExtHstmt*) { log << name; }; };
        x->AfterFirst = note("AfterFirst");
        x->AfterPrior = note("AfterPrior");
        x->AfterNext = note("AfterNext");
        x->AfterLast = note("AfterLast");
        x->AfterCancel = note("AfterCancel");
        x->AfterPost = note("AfterPost");
        x->AfterRefresh = note("AfterRefresh");
        x->AfterDelete = note("AfterDelete");
        const auto ask = [this](const char* name) {
            return [this, name](TOEExtHstmt*, bool& bUpdate) {
                log << name;
                EXPECT_TRUE(bUpdate) << "starts true";
                if (refuse == name) bUpdate = false;
            };
        };
        x->BeforeCancel = ask("BeforeCancel");
        x->BeforePost = ask("BeforePost");
        x->BeforeRefresh = ask("BeforeRefresh");
        x->BeforeDelete = ask("BeforeDelete");
        x->OnError = [this](TOEExtHstmt*, const QString& msg, THstmtOperations op) {
            errors << msg;
            ops << op;
        };
        EXPECT_TRUE(x->ExecSQL("SELECT ID, NAME FROM T ORDER BY ID"));
        return x;
    }
    // Reads a stored name straight from the database, not through the statement. A deleted row
    // gives an empty string.
    QString nameOf(int id) { return scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = %1").arg(id)); }

    QStringList log;
    QString refuse;  // the Before event that answers false
    QStringList errors;
    QList<THstmtOperations> ops;
};

TEST_P(ExtHstmt, MovesFireTheirEventsAndStayAtTheEnds)
{
    TOEExtHstmt* x = open(false);
    EXPECT_TRUE(x->ExtendedFetch());
    // Opened read-only, the statement reports a dynamic cursor and read-only concurrency after the
    // first ExtendedFetch.
    EXPECT_EQ(x->CursorType(), SQLUINTEGER(SQL_CURSOR_DYNAMIC));
    EXPECT_EQ(x->ConcurrencyType(), SQLUINTEGER(SQL_CONCUR_READ_ONLY));
    struct Step {
        void (TOEExtHstmt::*move)();
        const char* id;
        QStringList events;
    };
    // A move past either end keeps the current row and fires no event. Next on row 4 stays there
    // twice, Prior on row 1 stays there, and the later Next still reaches 2.
    const Step steps[] = {
        {&TOEExtHstmt::First, "1", {"AfterFirst"}},  {&TOEExtHstmt::Next, "2", {"AfterNext"}},
        {&TOEExtHstmt::Last, "4", {"AfterLast"}},    {&TOEExtHstmt::Next, "4", {}},
        {&TOEExtHstmt::Next, "4", {}},               {&TOEExtHstmt::Prior, "3", {"AfterPrior"}},
        {&TOEExtHstmt::First, "1", {"AfterFirst"}},  {&TOEExtHstmt::Prior, "1", {}},
        {&TOEExtHstmt::Next, "2", {"AfterNext"}},
    };
    int i = 0;
    for (const Step& st : steps) {
        log.clear();
        (x->*st.move)();
        EXPECT_EQ(x->ColString(1), st.id) << "step " << i;
        EXPECT_EQ(log, st.events) << "step " << i;
        ++i;
    }
}

TEST_P(ExtHstmt, PostWritesTheRowAndRevisitingShowsTheStoredValue)
{
    TOEExtHstmt* x = open();
    x->First();
    log.clear();
    // The edit goes into the buffer first. Post then writes it, and moving away and back rereads
    // the stored "posted".
    ASSERT_TRUE(x->PutColText(2, 1, "posted"));
    x->Post();
    EXPECT_EQ(log, (QStringList{"BeforePost", "AfterPost"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(nameOf(1), "posted");
    x->Next();
    x->Prior();
    EXPECT_EQ(x->ColString(1), "1");
    EXPECT_EQ(x->ColString(2), "posted");
}

TEST_P(ExtHstmt, ABeforeEventAnsweringFalseCancelsTheOperation)
{
    TOEExtHstmt* x = open();
    x->Next();
    x->Next();
    struct Case {
        const char* refuse;
        void (TOEExtHstmt::*op)();
    };
    // A refused operation leaves both the buffered edit and the stored r2 unchanged. A refused
    // Delete removes no row, which the final count of 4 confirms.
    for (const Case& c : {Case{"BeforePost", &TOEExtHstmt::Post}, Case{"BeforeCancel", &TOEExtHstmt::Cancel},
                          Case{"BeforeRefresh", &TOEExtHstmt::Refresh},
                          Case{"BeforeDelete", &TOEExtHstmt::Delete}}) {
        refuse = c.refuse;
        log.clear();
        ASSERT_TRUE(x->PutColText(2, 1, "edited"));
        (x->*c.op)();
        EXPECT_EQ(log, QStringList{c.refuse});
        EXPECT_EQ(x->ColString(2), "edited") << c.refuse << ": the edit stays in the buffer";
        EXPECT_EQ(nameOf(2), "r2") << c.refuse;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "4");
}

TEST_P(ExtHstmt, CancelDropsTheEditAndShowsWhatIsStored)
{
    TOEExtHstmt* x = open();
    x->Next();
    x->Next();  // row 2
    // The stored row is changed behind the statement's back. Cancel must therefore reread the row
    // rather than restore the value fetched earlier.
    exec("UPDATE T SET NAME = 'changed elsewhere' WHERE ID = 2");
    log.clear();
    ASSERT_TRUE(x->PutColText(2, 1, "not posted"));
    x->Cancel();
    EXPECT_EQ(log, (QStringList{"BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(x->ColString(1), "2");
    EXPECT_EQ(x->ColString(2), "changed elsewhere");
    EXPECT_EQ(nameOf(2), "changed elsewhere");
}

TEST_P(ExtHstmt, RefreshPostsThenRereadsTheSameRow)
{
    TOEExtHstmt* x = open();
    x->Last();
    x->Prior();  // row 3, counted from the end
    log.clear();
    ASSERT_TRUE(x->PutColText(2, 1, "refreshed"));
    // Refresh runs a full Post inside its own Before and After events, then rereads the same row.
    x->Refresh();
    EXPECT_EQ(log, (QStringList{"BeforeRefresh", "BeforePost", "AfterPost", "AfterRefresh"}));
    EXPECT_EQ(x->ColString(1), "3");
    EXPECT_EQ(x->ColString(2), "refreshed");
    EXPECT_EQ(nameOf(3), "refreshed");
}

TEST_P(ExtHstmt, DeleteShowsTheNextRowOrTheNewLastOne)
{
    struct Case {
        const char* name;
        bool fromEnd;  // reached with Last and Priors, else First and Nexts
        int steps;
        const char* deleted;
        const char* shownAfter;
    };
    // After a delete, the next row is shown. When the deleted row was last, the new last row, 3,
    // is shown, whether it was reached by Nexts or by Last.
    const Case cases[] = {
        {"first", false, 0, "1", "2"},       {"middle", false, 1, "2", "3"},
        {"last_by_next", false, 3, "4", "3"}, {"last", true, 0, "4", "3"},
        {"before_last", true, 1, "3", "4"},
    };
    for (const Case& c : cases) {
        // Each case refills T and opens its own statement, then deletes it at the end, so the
        // cases never share a cursor.
        exec("DELETE FROM T");
        for (int i = 1; i <= 4; ++i) exec(QStringLiteral("INSERT INTO T VALUES (%1, 'r%1')").arg(i));
        TOEExtHstmt* x = open();
        if (c.fromEnd) {
            x->Last();
            for (int i = 0; i < c.steps; ++i) x->Prior();
        } else {
            x->First();
            for (int i = 0; i < c.steps; ++i) x->Next();
        }
        ASSERT_EQ(x->ColString(1), c.deleted) << c.name;
        log.clear();
        x->Delete();
        EXPECT_EQ(log, (QStringList{"BeforeDelete", "AfterDelete"})) << c.name;
        EXPECT_EQ(x->ColString(1), c.shownAfter) << c.name;
        EXPECT_EQ(nameOf(QString(c.deleted).toInt()), "") << c.name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "3") << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join("|").toStdString();
        delete x;
    }
}

TEST_P(ExtHstmt, DeletingTheLastRemainingRowStillFiresAfterDelete)
{
    // Only row 1 remains. Deleting it empties T yet still fires both events and reports no error.
    exec("DELETE FROM T WHERE ID > 1");
    TOEExtHstmt* x = open();
    x->First();
    log.clear();
    x->Delete();
    EXPECT_EQ(log, (QStringList{"BeforeDelete", "AfterDelete"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "0");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_P(ExtHstmt, FailuresReachOnErrorWithTheDiagnosticAndTheOperation)
{
    TOEExtHstmt* x = open();
    x->First();
    exec("DROP TABLE T");  // every write and every re-read now fails in the database
    x->Post();
    x->Delete();
    x->Cancel();
    x->Refresh();  // its Post fails, then its own re-read
    // Post and Delete each report once, and Cancel's failed reread is reported as hoRefresh. Every
    // message reads state, colon and space, then text, with a five-character state. The last
    // message matches the environment's stored error.
    ASSERT_EQ(ops, (QList<THstmtOperations>{hoPost, hoDelete, hoRefresh, hoPost, hoRefresh}));
    for (const QString& msg : errors) {
        const QString state = msg.section(": ", 0, 0);
        EXPECT_EQ(state.size(), 5) << msg.toStdString();
        EXPECT_FALSE(msg.section(": ", 1).isEmpty()) << msg.toStdString();
    }
    EXPECT_EQ(errors.last(), env->Error()->SqlState + ": " + env->Error()->ErrorMsg);
    EXPECT_FALSE(log.contains("AfterPost") || log.contains("AfterDelete") || log.contains("AfterCancel") ||
                 log.contains("AfterRefresh"))
        << log.join(",").toStdString();
}

TEST_P(ExtHstmt, WithoutAnErrorHandlerTheFailureIsShownInABox)
{
    ScriptedDialogs dialogs;
    TOEExtHstmt* x = open();
    // With no OnError handler, the failing Post shows exactly one error box in the same
    // state-and-text format.
    x->OnError = nullptr;
    x->First();
    exec("DROP TABLE T");
    x->Post();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_EQ(dialogs.lastText(), env->Error()->SqlState + ": " + env->Error()->ErrorMsg);
}

TEST_P(ExtHstmt, InsertIsTheHandlersWork)
{
    TOEExtHstmt* x = open();
    int afterInsert = 0;
    x->AfterInsert = [&](TOEExtHstmt*) { ++afterInsert; };
    // Without OnInsert, Insert returns false. The handler's flag arrives false, and Insert
    // succeeds and fires AfterInsert only when the handler sets it true.
    EXPECT_FALSE(x->Insert()) << "no handler: nothing happens";
    EXPECT_EQ(afterInsert, 0);

    x->OnInsert = [](TOEExtHstmt*, bool& iContinue) { EXPECT_FALSE(iContinue); };
    EXPECT_FALSE(x->Insert());
    EXPECT_EQ(afterInsert, 0);

    x->OnInsert = [this](TOEExtHstmt*, bool& iContinue) {
        exec("INSERT INTO T VALUES (5, 'r5')");
        iContinue = true;
    };
    EXPECT_TRUE(x->Insert());
    EXPECT_EQ(afterInsert, 1);

    // An ODBCOther thrown by the handler is reported through OnError as hoInsert with its text,
    // and Insert returns false.
    x->OnInsert = [](TOEExtHstmt*, bool&) { throw ODBCOther("Logon name already exists."); };
    EXPECT_FALSE(x->Insert());
    EXPECT_EQ(ops, QList<THstmtOperations>{hoInsert});
    EXPECT_EQ(errors, QStringList{"Logon name already exists."});
}

// Instantiates each ExtHstmt test once per driver.
QRS_BOTH_DRIVERS(ExtHstmt);

}  // namespace
