// Failures surface as the driver's diagnostic through the environment's error
// object, never as a crash: a missing data source, table or database, a server
// that went away.
#include "Dialogs.h"
#include "ODBCError.h"
#include "ODBCOther.h"
#include "OdbcFixture.h"
#include "ScriptedDialogs.h"
#include "TODBCError.h"

#include <optional>

namespace {

class Failures : public OdbcTest {};

TEST_P(Failures, AMissingTableGivesTheDriversDiagnostic)
{
    // ScriptedDialogs collects the dialogs raised during the test, so shown() can be checked below
    // instead of anything appearing on screen.
    ScriptedDialogs dialogs;
    THstmt* s = stmt();
    try {
        s->ExecSQL("SELECT A FROM NOSUCH");
        FAIL() << "no exception";
    } catch (const ODBCError& e) {
        // The exception's own text is only the generic "ODBC Error"; the driver's wording has to
        // be read through env->Error().
        EXPECT_EQ(e.message(), "ODBC Error");
        TODBCError* err = env->Error();
        // Check records the raw handles of the statement that failed and of its connection on the
        // environment's error object.
        EXPECT_EQ(err->Hstmt, s->RawHandle());
        EXPECT_EQ(err->Hdbc, dbc->RawHandle());
        ASSERT_TRUE(err->GetError());
        // The SQLSTATE has five characters on both drivers, and the message must name the missing
        // table in whatever letter case the driver uses.
        EXPECT_EQ(err->SqlState.size(), 5);
        EXPECT_TRUE(err->ErrorMsg.contains("nosuch", Qt::CaseInsensitive)) << err->ErrorMsg.toStdString();
        // ShowError raises exactly one dialog with the driver's text, an error icon and only an OK
        // button.
        err->ShowError();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].text, err->ErrorMsg);
        EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
        EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::OkOnly);
    }
    // The statement is still usable.
    ASSERT_TRUE(s->ExecSQL("SELECT 1"));
    EXPECT_TRUE(s->FetchNext());
}

TEST_P(Failures, AMissingDataSourceFailsTheConnectAndAFixedNameConnects)
{
    // With an unknown name, the connect that Alloc triggers fails and IM002 comes from the ODBC
    // driver manager, not from either driver.
    dbc->SetDataSource("NoSuchSource");
    THstmt* s = stmt();
    EXPECT_THROW(s->Alloc(), ODBCError);
    EXPECT_FALSE(dbc->Connected());
    EXPECT_FALSE(s->Active());
    ASSERT_TRUE(env->Error()->GetError());
    EXPECT_EQ(env->Error()->SqlState, "IM002");
    EXPECT_TRUE(env->Error()->ErrorMsg.contains("Data source name not found"))
        << env->Error()->ErrorMsg.toStdString();
    // Storing the real name is enough: the same statement connects on demand at its next ExecSQL,
    // with no new statement object.
    dbc->SetDataSource(dsn);
    ASSERT_TRUE(s->ExecSQL("SELECT 1"));
    EXPECT_TRUE(dbc->Connected());
}

TEST_P(Failures, AnUnreachableDatabaseFailsTheConnect)
{
    // PostgreSQL gets a database name that does not exist; the embedded driver gets a file path
    // under a directory that does not exist.
    if (isPg())
        TestEnv::setDsnOption(dsn, "Database", "nosuchdb_qrs");
    else
        TestEnv::setDsnOption(dsn, "Database", "/nonexistent-dir/qrs/radius.db");
    EXPECT_THROW(dbc->Connect(), ODBCError);
    EXPECT_FALSE(dbc->Connected());
    ASSERT_TRUE(env->Error()->GetError());
    EXPECT_FALSE(env->Error()->ErrorMsg.isEmpty());
    // Only PostgreSQL's message is checked for the database name.
    if (isPg()) {
        EXPECT_TRUE(env->Error()->ErrorMsg.contains("nosuchdb_qrs")) << env->Error()->ErrorMsg.toStdString();
    }
}

TEST_P(Failures, AServerThatWentAwayIsReportedAndAReleasedConnectionComesBack)
{
    if (!isPg()) GTEST_SKIP() << "an embedded database has no server to lose";
    THstmt* s = stmt();
    ASSERT_TRUE(s->ExecSQL("SELECT 1"));
    ASSERT_TRUE(s->FetchNext());
    // Ends every other session on the test database, which includes this statement's connection,
    // while the session running this query stays alive.
    exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
         "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // Any std::exception is accepted here, not only ODBCError.
    EXPECT_THROW(s->ExecSQL("SELECT 2"), std::exception);
    ASSERT_TRUE(env->Error()->GetError());
    EXPECT_FALSE(env->Error()->ErrorMsg.isEmpty());
    // Release drops the dead connection without throwing, and the next ExecSQL connects again and
    // reads the new row.
    EXPECT_NO_THROW(dbc->Release());
    ASSERT_TRUE(s->ExecSQL("SELECT 3"));
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(s->ColString(1), "3");
}

TEST_P(Failures, ShowExceptionShowsTheDiagnosticOnlyForTheFailureItBelongsTo)
{
    ScriptedDialogs dialogs;
    THstmt* s = stmt();
    try {
        // This failure's diagnostic is left unread on the error object.
        s->ExecSQL("SELECT A FROM NOSUCH");
    } catch (const std::exception& e) {
        // Not read yet; a failure outside the driver comes next.
    }
    // With no owner and no Hdbc, Alloc fails inside the layer with its own message rather than in
    // the driver.
    THstmt orphan;
    orphan.setObjectName("Orphan");
    try {
        orphan.Alloc();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // ShowException must show the layer's own message, not the older unread driver diagnostic.
        env->Error()->ShowException(e);
    }
    try {
        s->ExecSQL("SELECT B FROM NOSUCH2");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // For the second driver failure, the dialog shows that failure's text (nosuch2), not the
        // first one's.
        env->Error()->ShowException(e);
    }
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(dialogs.texts()[0], "Property Hdbc of Orphan not set.");
    EXPECT_TRUE(dialogs.texts()[1].contains("nosuch2", Qt::CaseInsensitive)) << dialogs.texts()[1].toStdString();
}

// The exception carries the driver's diagnostic as it was when the call
// failed: calls on the same handle afterwards neither clear nor replace it.
TEST_P(Failures, TheFailureCarriesItsDiagnosticPastLaterCallsOnTheHandle)
{
    ScriptedDialogs dialogs;
    THstmt* s = stmt();
    // Keeps a copy of the exception past the catch, so other calls can run before it is read.
    std::optional<ODBCError> failure;
    try {
        s->ExecSQL("SELECT A FROM NOSUCH");
    } catch (const ODBCError& e) {
        failure = e;
    }
    ASSERT_TRUE(failure);
    {
        const ODBCError& e = *failure;
        ASSERT_TRUE(s->ExecSQL("SELECT 1"));  // the handle's diagnostic is gone
        ASSERT_TRUE(e.HasDiagnostic());
        EXPECT_EQ(e.SqlState().size(), 5);
        EXPECT_TRUE(e.DriverText().contains("nosuch", Qt::CaseInsensitive)) << e.DriverText().toStdString();
        // Describe is the SQLSTATE, one space, then the driver text with surrounding blanks
        // trimmed.
        EXPECT_EQ(e.Describe(), e.SqlState() + ' ' + e.DriverText().trimmed());
        TODBCError* err = env->Error();
        // Even after the new statement ran, GetError is expected to report the same state and text
        // that the exception carries.
        ASSERT_TRUE(err->GetError());
        EXPECT_EQ(err->SqlState, e.SqlState());
        EXPECT_EQ(err->ErrorMsg, e.DriverText());
        env->Error()->ShowException(e);
        EXPECT_EQ(dialogs.lastText(), e.DriverText());
    }
    // The layer's own failures carry none.
    THstmt orphan;
    orphan.setObjectName("Orphan");
    try {
        orphan.Alloc();
        FAIL() << "no exception";
    } catch (const ODBCOther& e) {
        // An ODBCOther raised by the layer itself has no diagnostic, so Describe is just its
        // message.
        EXPECT_FALSE(e.HasDiagnostic());
        EXPECT_EQ(e.Describe(), "Property Hdbc of Orphan not set.");
    }
}

TEST_P(Failures, ShowErrorWithoutADiagnosticShowsTheFailureNotAnOlderMessage)
{
    ScriptedDialogs dialogs;
    TODBCError* err = env->Error();
    THstmt* s = stmt();
    EXPECT_THROW(s->ExecSQL("SELECT A FROM NOSUCH"), ODBCError);
    ASSERT_TRUE(err->GetError());
    const QString older = err->ErrorMsg;
    // SQL_STILL_EXECUTING is not a success code, so Check throws ODBCOther; GetError then finds
    // nothing, but the fields keep the previous failure's text.
    EXPECT_THROW(err->Check(env, SQL_STILL_EXECUTING), ODBCOther);
    EXPECT_FALSE(err->GetError());
    EXPECT_EQ(err->ErrorMsg, older) << "a failed read keeps the fields";
    // ShowError falls back to the return-code message instead of the stale ErrorMsg.
    err->ShowError();
    EXPECT_EQ(dialogs.lastText(), "ODBC Return Code 2");
}

TEST_P(Failures, TheDiagnosticOfAFailureOutlivesItsStatement)
{
    // A statement on the stack is gone by the time the failure is caught.
    TODBCError* err = env->Error();
    try {
        // Declared inside the try, the statement is destroyed before the catch block runs.
        THstmt local;
        local.SetHdbc(dbc);
        local.ExecSQL("SELECT A FROM NOSUCH");
        FAIL() << "no exception";
    } catch (const ODBCError& e) {
        // DiagnosticFor still yields "SQLSTATE text" for the destroyed statement; the space at
        // index 5 follows the five-character state.
        const QString d = err->DiagnosticFor(e);
        EXPECT_EQ(d.indexOf(' '), 5) << d.toStdString();
        EXPECT_TRUE(d.contains("nosuch", Qt::CaseInsensitive)) << d.toStdString();
        // For an exception not raised by ODBC, the message comes back unchanged, trailing blank
        // included, even though it starts like an ODBC message.
        EXPECT_EQ(err->DiagnosticFor(std::runtime_error("ODBC Error in name only ")), "ODBC Error in name only ");
    }
    // Read without taking it: GetError still finds it while the statement lives.
    THstmt* s = stmt();
    try {
        s->ExecSQL("SELECT A FROM NOSUCH");
        FAIL() << "no exception";
    } catch (const ODBCError& e) {
        // DiagnosticFor must not consume the diagnostic: GetError afterwards still finds it, and
        // the two forms match.
        const QString d = err->DiagnosticFor(e);
        ASSERT_TRUE(err->GetError());
        EXPECT_EQ(err->SqlState + ' ' + err->ErrorMsg.trimmed(), d);
    }
}

QRS_BOTH_DRIVERS(Failures);

}  // namespace
