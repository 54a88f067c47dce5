// The handle tree: allocation and connection on demand, release and reuse,
// links from the owner's components, the return-code check.
#include "Dialogs.h"
#include "ODBCError.h"
#include "ODBCInvalidHandle.h"
#include "ODBCOther.h"
#include "OdbcFixture.h"
#include "ScriptedDialogs.h"
#include "TODBCError.h"

#include <QPointer>

namespace {

class Handles : public OdbcTest {};

TEST_P(Handles, FirstStatementConnectsTheConnectionAndASecondOneReusesIt)
{
    // Neither handle is allocated nor connected until a statement needs it.
    EXPECT_FALSE(dbc->Active());
    EXPECT_FALSE(dbc->Connected());
    THstmt* s1 = stmt("S1");
    THstmt* s2 = stmt("S2");
    // Allocating the first statement allocates the connection and connects it.
    s1->Alloc();
    EXPECT_TRUE(dbc->Connected());
    // The raw handle is kept to show later that the second statement did not reconnect.
    const SQLHDBC first = dbc->RawHandle();
    // A temporary table lives in one session only: the second statement sees it
    // only when it runs on the same, not reconnected, connection.
    ASSERT_TRUE(s1->ExecSQL("CREATE TEMP TABLE SESSIONMARK (A INTEGER)"));
    ASSERT_TRUE(s2->ExecSQL("SELECT COUNT(*) FROM SESSIONMARK"));
    ASSERT_TRUE(s2->FetchNext());
    EXPECT_EQ(s2->ColString(1), "0");
    EXPECT_EQ(dbc->RawHandle(), first);
    // Most recently allocated first.
    ASSERT_EQ(dbc->Children().Count(), 2);
    EXPECT_EQ(dbc->Children().Item(0), s2);
    EXPECT_EQ(dbc->Children().Item(1), s1);
    EXPECT_EQ(env->Children().Items(), QList<THbase*>{dbc});
}

TEST_P(Handles, ReleaseFreesTheStatementsAndReuseConnectsToTheCurrentDataSource)
{
    exec("CREATE TABLE WHICH (V VARCHAR(10))");
    exec("INSERT INTO WHICH VALUES ('first')");
    // newDsn creates a second data source whose WHICH table holds 'second', so the rows show which
    // database answered.
    const QString other = newDsn();
    TestEnv::exec(other, "CREATE TABLE WHICH (V VARCHAR(10))");
    TestEnv::exec(other, "INSERT INTO WHICH VALUES ('second')");

    THstmt* s = stmt();
    ASSERT_TRUE(s->ExecSQL("SELECT V FROM WHICH"));
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(s->ColString(1), "first");

    dbc->SetDataSource(other);  // only stored: still the first database
    ASSERT_TRUE(s->ExecSQL("SELECT V FROM WHICH"));
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(s->ColString(1), "first");

    // Release frees the statement and connection handles and empties both child lists, yet the
    // statement object stays usable.
    EXPECT_TRUE(dbc->Release());
    EXPECT_FALSE(s->Active());
    EXPECT_FALSE(dbc->Active());
    EXPECT_FALSE(dbc->Connected());
    EXPECT_EQ(dbc->Children().Count(), 0);
    EXPECT_EQ(env->Children().Count(), 0);

    // Reallocation connects with the name stored earlier, so the row now comes from the other
    // database.
    ASSERT_TRUE(s->ExecSQL("SELECT V FROM WHICH"));
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(s->ColString(1), "second");
    EXPECT_TRUE(dbc->Connected());
}

TEST_P(Handles, DisconnectReleasesTheStatementsWhichReconnectOnUse)
{
    THstmt* s = stmt();
    ASSERT_TRUE(s->ExecSQL("SELECT 1"));
    // Disconnect frees the statements but keeps the connection handle allocated, so the next use
    // only reconnects.
    EXPECT_TRUE(dbc->Disconnect());
    EXPECT_FALSE(s->Active());
    EXPECT_TRUE(dbc->Active());
    ASSERT_TRUE(s->ExecSQL("SELECT 2"));
    ASSERT_TRUE(s->FetchNext());
    EXPECT_EQ(s->ColString(1), "2");
}

TEST_P(Handles, CheckRecordsTheHandlesOfItsSenderByKind)
{
    THstmt* s = stmt();
    s->Alloc();
    TODBCError* err = env->Error();
    // Each case pairs a sender with the handles Check must record: the environment gives only
    // henv, the connection adds hdbc, the statement all three, and missing levels are null.
    struct Case {
        const THbase* sender;
        SQLHENV henv;
        SQLHDBC hdbc;
        SQLHSTMT hstmt;
    };
    const Case cases[] = {
        {env, env->Handle(), SQL_NULL_HDBC, SQL_NULL_HSTMT},
        {dbc, env->Handle(), dbc->RawHandle(), SQL_NULL_HSTMT},
        {s, env->Handle(), dbc->RawHandle(), s->RawHandle()},
    };
    for (const Case& c : cases) {
        // SQL_ERROR makes Check throw ODBCError after recording the sender's handles.
        EXPECT_THROW(err->Check(c.sender, SQL_ERROR), ODBCError);
        EXPECT_EQ(err->Henv, c.henv);
        EXPECT_EQ(err->Hdbc, c.hdbc);
        EXPECT_EQ(err->Hstmt, c.hstmt);
    }
}

TEST_P(Handles, DestroyingTheEnvironmentFirstReleasesEverythingWithoutACrash)
{
    THstmt* s = stmt();
    ASSERT_TRUE(s->ExecSQL("SELECT 1"));
    ASSERT_TRUE(s->FetchNext());
    // Deleting the environment first releases the connection and statement and clears the
    // connection's Henv link.
    delete env;
    env = nullptr;
    EXPECT_FALSE(s->Active());
    EXPECT_FALSE(dbc->Active());
    EXPECT_EQ(dbc->Henv(), nullptr);
    // Using the statement then fails in the layer, and the message names the connection that lacks
    // its Henv.
    try {
        s->ExecSQL("SELECT 1");
        FAIL() << "no exception";
    } catch (const ODBCOther& e) {
        EXPECT_EQ(e.message(), "Property Henv of Hdbc1 not set.");
    }
    // Resetting the fixture's owner destroys the remaining components.
    owner.reset();  // the rest goes with the owner
}

QRS_BOTH_DRIVERS(Handles);

// ---- without a database

struct CheckCase {
    // rc is passed to Check; type names the exception class expected; message is its expected
    // text.
    SQLRETURN rc;
    const char* type;
    const char* message;
};

class ReturnCodeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReturnCodeCheck, RaisesTheExceptionAndMessageOfTheCode)
{
    QObject owner;
    THenv env(&owner);
    const CheckCase& c = GetParam();
    try {
        // The handler that catches decides which kind is compared with c.type.
        env.Error()->Check(&env, c.rc);
        FAIL() << "no exception";
    } catch (const ODBCInvalidHandle& e) {
        EXPECT_STREQ(c.type, "InvalidHandle");
        EXPECT_EQ(e.message(), c.message);
    } catch (const ODBCError& e) {
        EXPECT_STREQ(c.type, "Error");
        EXPECT_EQ(e.message(), c.message);
    } catch (const ODBCOther& e) {
        EXPECT_STREQ(c.type, "Other");
        EXPECT_EQ(e.message(), c.message);
    }
}

// Only SQL_INVALID_HANDLE and SQL_ERROR get their own types; every other code, including
// SQL_NO_DATA and an undefined -7, becomes ODBCOther reading "ODBC Return Code " plus the number.
INSTANTIATE_TEST_SUITE_P(Codes, ReturnCodeCheck,
                         ::testing::Values(CheckCase{SQL_INVALID_HANDLE, "InvalidHandle", "ODBC Invalid Handle"},
                                           CheckCase{SQL_ERROR, "Error", "ODBC Error"},
                                           CheckCase{SQL_STILL_EXECUTING, "Other", "ODBC Return Code 2"},
                                           CheckCase{SQL_NO_DATA, "Other", "ODBC Return Code 100"},
                                           CheckCase{SQL_NEED_DATA, "Other", "ODBC Return Code 99"},
                                           CheckCase{-7, "Other", "ODBC Return Code -7"}));

TEST(ReturnCodeCheckSuccess, SuccessCodesPass)
{
    QObject owner;
    THenv env(&owner);
    // SQL_SUCCESS_WITH_INFO passes just like SQL_SUCCESS.
    EXPECT_NO_THROW(env.Error()->Check(&env, SQL_SUCCESS));
    EXPECT_NO_THROW(env.Error()->Check(&env, SQL_SUCCESS_WITH_INFO));
}

TEST(Links, DefaultsComeFromTheOwnersComponents)
{
    QObject owner;
    // Components on one owner find each other: the connection defaults to the owner's environment
    // and the statement to its connection.
    auto* env = new THenv(&owner);
    auto* dbc = new THdbc(&owner);
    auto* s = new THstmt(&owner);
    EXPECT_EQ(dbc->Henv(), env);
    EXPECT_EQ(s->Hdbc(), dbc);
    QObject elsewhere;
    // On an owner without those components, the links stay null.
    EXPECT_EQ(THdbc(&elsewhere).Henv(), nullptr);
    EXPECT_EQ(THstmt(&elsewhere).Hdbc(), nullptr);
}

TEST(Links, MissingLinksNameTheComponent)
{
    QObject owner;
    THdbc dbc(&owner);
    dbc.setObjectName("LogonNameHdbc");
    THstmt s(&owner);  // the first THdbc among the owner's components is dbc, which has no Henv
    s.setObjectName("Hstmt1");
    THstmt orphan;
    orphan.setObjectName("Orphan");
    THstmt grid;
    grid.SetOwnerName("OEGrid1");
    const struct {
        std::function<void()> call;
        QString message;
    } cases[] = {
        {[&] { dbc.Connect(); }, "Property Henv of LogonNameHdbc not set."},
        {[&] { s.Alloc(); }, "Property Henv of LogonNameHdbc not set."},
        {[&] { orphan.Prepare(); }, "Property Hdbc of Orphan not set."},
        {[&] { grid.Execute(); }, "Property Hdbc of OEGrid1 not set."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // ADD_FAILURE rather than FAIL keeps the loop going through the remaining cases.
            ADD_FAILURE() << "no exception for " << c.message.toStdString();
        } catch (const ODBCOther& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Environment, ASecondEnvironmentOnOneOwnerWarnsAndStillAllocates)
{
    ScriptedDialogs dialogs;
    QObject owner;
    THenv first(&owner);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // A second environment on the same owner raises one warning dialog but still gets its own
    // handle and error object.
    THenv second(&owner);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "You only need one environment class.");
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::OkOnly);
    EXPECT_TRUE(second.Active());
    EXPECT_NE(second.Handle(), first.Handle());
    EXPECT_NE(second.Error(), first.Error());
}

}  // namespace
