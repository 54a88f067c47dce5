// The ODBC Configuration page through its real controls: the registry's data
// sources selected at creation, the credentials typed before a pick reaching
// the table tree, and the commit writing the six values and moving the shared
// connection to the new RADIUS data source.
#include "ConfigValues.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "TNewReg.h"
#include "TODBCDataSources.h"
#include "TODBCTab.h"
#include "TODBCTables.h"
#include "TRadOEDM.h"
#include "THdbc.h"
#include "THstmt.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// Writes one value under the ODBC section of the AuthService configuration, where the page finds
// its preselected data sources.
void setOdbc(const char* ident, const QString& value)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString("ODBC", ident, value);
}

// Returns "<missing>" for a value that was never written, which the refusal tests use to show that
// nothing reached the registry.
QString odbc(const char* ident)
{
    TNewReg reg(ConfigFamily::AuthService);
    return reg.ReadString("ODBC", ident, "<missing>");
}

// The administrator's pick: one key press onto the name, as a user selection.
void pick(TODBCDataSources* list, const QString& name)
{
    const int i = list->findText(name);
    ASSERT_GE(i, 0) << name.toStdString();
    // A neighbouring entry must exist to start from. Example: a name at index 0 is reached from
    // index 1 with Up, and a name at index 3 from index 2 with Down.
    ASSERT_GE(list->count(), 2);
    // Starting on the neighbour means the key press always changes the selection, even when the
    // name was already current.
    list->setCurrentIndex(i > 0 ? i - 1 : 1);
    // The selection reaches the name through the combo box's own key handling, the path an
    // administrator's choice takes.
    QTest::keyClick(list, i > 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->DataSource(), name);
}

void click(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // A collapsed ancestor hides the item and leaves it without a visual rectangle, so every level
    // above it is expanded first.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    // Scrolling brings the item into the viewport, where a click at its rectangle's centre can hit
    // it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
}

// Finds a table node, or, given a column, that column's node under the table's first child. Names
// are compared case-insensitively because a driver may report them in another case than they were
// created in; nullptr means the table or column is absent.
QTreeWidgetItem* find(QTreeWidget* tree, const QString& table, const QString& column = {})
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree->topLevelItem(i);
        if (t->text(0).compare(table, Qt::CaseInsensitive) != 0) continue;
        if (column.isEmpty()) return t;
        // A table node with no children yields no column.
        QTreeWidgetItem* cols = t->child(0);
        for (int j = 0; cols && j < cols->childCount(); ++j)
            if (cols->child(j)->text(0).compare(column, Qt::CaseInsensitive) == 0) return cols->child(j);
    }
    return nullptr;
}

class ODBCTabTest : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        // Deleting the whole AuthService key means every case starts with only the three values
        // written below.
        Registry().deleteKey(RegRoot::LocalMachine, QString::fromLatin1(ConfigValues::kAuthServiceKey));
        // The tag joins the driver's number with a counter that grows across all cases, so no two
        // cases share a data-source name.
        const QString tag = QString::number(int(GetParam())) + QString::number(++s_case);
        // The logon names live apart from the RADIUS database, as they may.
        names = TestEnv::makeDsn(GetParam(), "TabNames" + tag);
        TestEnv::exec(names, "CREATE TABLE USERLIST (USERNAME VARCHAR(255), NameDescription VARCHAR(255))");
        radius = TestEnv::makeDsn(GetParam(), "TabRadius" + tag);
        TestEnv::exec(radius, "CREATE TABLE OLDNAMES (LOGONNAME VARCHAR(255))");
        // Both logon names and RADIUS parameters start on the radius source with its OLDNAMES
        // table, so the commit tests can watch them move to the names source.
        setOdbc("NameDS", radius);
        setOdbc("NameTable", "OLDNAMES");
        setOdbc("RADIUSDS", radius);
    }
    // PostgreSQL checks the logon name (the cluster trusts any password).
    QString logonName() const { return GetParam() == TestDriver::PostgreSQL ? "postgres" : "radius"; }

    static int s_case;
    QString names, radius;
};
int ODBCTabTest::s_case = 0;
}  // namespace

TEST_P(ODBCTabTest, CreationSelectsTheRegistrysSourcesAndLeavesTheTreeEmpty)
{
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    // dialogs.shown() lists the messages raised; an empty list means the page opened without
    // reporting anything.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(tab.DataSourcesFound());
    EXPECT_EQ(tab.windowTitle(), "ODBC Configuration");
    // Both combo boxes start on the source the registry names.
    EXPECT_EQ(tab.NameSource->DataSource(), radius);
    EXPECT_EQ(tab.ODBCDataSources1->DataSource(), radius);
    EXPECT_EQ(tab.ODBCTables1->topLevelItemCount(), 0);
    EXPECT_TRUE(tab.NameDBNameEdit->text().isEmpty());
    EXPECT_TRUE(tab.NameDBPasswordEdit->text().isEmpty());
    EXPECT_EQ(tab.NameDBPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tab.CommitButton->toolTip(), "Write Selection to Registry");
    const std::pair<QLabel*, const char*> labels[] = {
        {tab.Label3, "ODBC DataSource for Logon Names"},    {tab.Label4, "Table and Column for Logon Names"},
        {tab.Label5, "ODBC DataSource for RADIUS Paramters"}, {tab.Label8, "Database Logon Name"},
        {tab.Label9, "Database Password"},                  {tab.Label7, "Commit to Registry"},
    };
    for (const auto& [label, caption] : labels) EXPECT_EQ(label->text(), caption);
    EXPECT_FALSE(tab.ODBCTables1->ShowIndexes);
}

TEST_P(ODBCTabTest, ARegistrySourceThatIsGoneIsReportedAndCanBeChosenAgain)
{
    setOdbc("RADIUSDS", "GONE_SOURCE");
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    // Exactly one message, an error, reports the missing RADIUS source.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastText(), "The DataSource \"GONE_SOURCE\" does not exist");
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_FALSE(tab.DataSourcesFound());
    // The logon-name list still selects its registry source; only the RADIUS list, which cannot
    // find GONE_SOURCE, falls back to its first entry.
    EXPECT_EQ(tab.NameSource->DataSource(), radius);
    EXPECT_EQ(tab.ODBCDataSources1->currentIndex(), 0);
}

TEST_P(ODBCTabTest, AGoneLogonSourceStillShowsTheRadiusSource)
{
    setOdbc("NameDS", "GONE_NAMES");
    ScriptedDialogs dialogs;  // the data module reports the missing source too
    TRadOEDM dm;
    // Clearing after the data module is built leaves only the page's own messages for the count
    // below.
    dialogs.clear();
    TODBCTab tab(dm);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastText(), "The DataSource \"GONE_NAMES\" does not exist");
    EXPECT_FALSE(tab.DataSourcesFound());
    EXPECT_EQ(tab.NameSource->currentIndex(), 0);
    EXPECT_EQ(tab.ODBCDataSources1->DataSource(), radius);
}

TEST_P(ODBCTabTest, CredentialsTypedBeforeThePickReachTheTree)
{
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    // Only PostgreSQL checks logon names, so only there can a wrong name be refused; SQLite runs
    // just the second half.
    if (GetParam() == TestDriver::PostgreSQL) {
        // A logon the database refuses: the driver says why and the tree stays empty.
        QTest::keyClicks(tab.NameDBNameEdit, "nobody_here");
        // Picking the source is what builds the tree, using whatever the credential fields hold at
        // that moment.
        pick(tab.NameSource, names);
        EXPECT_EQ(tab.ODBCTables1->topLevelItemCount(), 0);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.lastText().contains("nobody_here")) << dialogs.lastText().toStdString();
        dialogs.clear();
        tab.NameDBNameEdit->clear();
    }
    QTest::keyClicks(tab.NameDBNameEdit, logonName());
    // A quote and a blank in the password check that it reaches the tree unaltered.
    QTest::keyClicks(tab.NameDBPasswordEdit, "pa'ss word");
    pick(tab.NameSource, names);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(tab.ODBCTables1->UserName(), logonName());
    EXPECT_EQ(tab.ODBCTables1->Password(), "pa'ss word");
    EXPECT_EQ(tab.ODBCTables1->DataSource(), names);
    ASSERT_NE(find(tab.ODBCTables1, "USERLIST", "NameDescription"), nullptr);
}

TEST_P(ODBCTabTest, CommitWritesTheSixValuesAndMovesTheSharedConnection)
{
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    QStringList signals_;
    // Each handler records dm.NameDescCol at its signal, showing what the data module knows before
    // the reload and after the commit.
    QObject::connect(&tab, &TODBCTab::beforeReload, [&] { signals_ << "beforeReload:" + dm.NameDescCol; });
    QObject::connect(&tab, &TODBCTab::committed, [&] { signals_ << "committed:" + dm.NameDescCol; });
    // A statement open on the old RADIUS data source goes with the reload.
    THstmt old(nullptr);
    old.SetHdbc(dm.Hdbc1);
    // This statement runs on the shared connection before the commit; the last check expects the
    // reload to have closed it.
    ASSERT_TRUE(old.ExecSQL("SELECT LOGONNAME FROM OLDNAMES"));

    QTest::keyClicks(tab.NameDBNameEdit, logonName());
    QTest::keyClicks(tab.NameDBPasswordEdit, "se'cret");
    pick(tab.NameSource, names);
    click(tab.ODBCTables1, find(tab.ODBCTables1, "USERLIST", "USERNAME"));
    // Pointing the RADIUS list at the names source makes the commit move the shared connection
    // there.
    tab.ODBCDataSources1->SetDataSource(names);
    QTest::mouseClick(tab.CommitButton, Qt::LeftButton);

    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    // Table and column are read back from the tree, so the registry values are compared in the
    // case the driver reported.
    const QString table = find(tab.ODBCTables1, "USERLIST")->text(0);
    const QString column = find(tab.ODBCTables1, "USERLIST", "USERNAME")->text(0);
    EXPECT_EQ(odbc("NameTable"), table);
    EXPECT_EQ(odbc("NameCol"), column);
    EXPECT_EQ(odbc("NameDS"), names);
    EXPECT_EQ(odbc("RADIUSDS"), names);
    EXPECT_EQ(odbc("RADIUSDSUserName"), logonName());
    EXPECT_EQ(odbc("RADIUSDSPassword"), "se'cret");
    // The settings were loaded anew: the new table's description column is known.
    const QString desc = find(tab.ODBCTables1, "USERLIST", "NameDescription")->text(0);
    // Before the reload NameDescCol is empty; after the commit it holds ", " followed by the
    // description column, which only USERLIST in the names source has.
    EXPECT_EQ(signals_, (QStringList{"beforeReload:", "committed:, " + desc}));
    EXPECT_EQ(dm.Hdbc1->DataSource(), names);
    EXPECT_EQ(dm.Hdbc1->UserName(), logonName());
    EXPECT_EQ(dm.Hdbc1->Password(), "se'cret");
    EXPECT_FALSE(old.Active());
}

TEST_P(ODBCTabTest, ACommitWithoutATableAndColumnWritesNothingAndSaysWhatToChoose)
{
    // Nothing picked (the tree starts empty), or a table node without its column.
    const bool pickTable[] = {false, true};
    for (const bool table : pickTable) {
        SCOPED_TRACE(table ? "table node" : "nothing chosen");
        // NameCol is preset so its unchanged value shows the refusal wrote nothing.
        setOdbc("NameCol", "LOGONNAME");
        ScriptedDialogs dialogs;
        // Each pass builds its own data module and page, so the first pass's state cannot carry
        // into the second.
        TRadOEDM dm;
        TODBCTab tab(dm);
        tab.show();
        int committed = 0;
        QObject::connect(&tab, &TODBCTab::committed, [&] { ++committed; });
        QTest::keyClicks(tab.NameDBNameEdit, logonName());
        if (table) {
            pick(tab.NameSource, names);
            click(tab.ODBCTables1, find(tab.ODBCTables1, "USERLIST"));
        }
        // The password is typed, so RADIUSDSPassword still reading "<missing>" shows that the
        // refused commit wrote none of the values.
        QTest::keyClicks(tab.NameDBPasswordEdit, "typed");
        QTest::mouseClick(tab.CommitButton, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.lastText(), "Nothing was written. Choose the logon-name data source, then in the tree the "
                                      "column that holds the logon names (under its table's \"Columns\").");
        EXPECT_EQ(committed, 0);
        EXPECT_EQ(odbc("NameTable"), "OLDNAMES");
        EXPECT_EQ(odbc("NameCol"), "LOGONNAME");
        EXPECT_EQ(odbc("NameDS"), radius);
        EXPECT_EQ(odbc("RADIUSDSPassword"), "<missing>");
    }
}

TEST_P(ODBCTabTest, ATableWhoseNameCannotBeUsedIsRefusedBeforeWriting)
{
    // A table whose name holds a blank, created quoted in the names source.
    TestEnv::exec(names, "CREATE TABLE \"ODD NAMES\" (USERNAME VARCHAR(255))");
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    QTest::keyClicks(tab.NameDBNameEdit, logonName());
    pick(tab.NameSource, names);
    QTreeWidgetItem* column = find(tab.ODBCTables1, "ODD NAMES", "USERNAME");
    ASSERT_NE(column, nullptr);
    click(tab.ODBCTables1, column);
    QTest::mouseClick(tab.CommitButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1);
    // Only the start of the message is fixed.
    EXPECT_TRUE(dialogs.lastText().startsWith("Nothing was written. The logon-name table \"ODD NAMES\""))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(odbc("NameTable"), "OLDNAMES");
    EXPECT_EQ(odbc("NameDS"), radius);
}

TEST_P(ODBCTabTest, AnUnreachableLogonSourceIsShownAndTheValuesStayWritten)
{
    // This source's database cannot be opened: for SQLite a file in a directory that does not
    // exist, otherwise a database name the server does not have.
    const QString broken = TestEnv::makeDsn(GetParam(), "TabBroken" + QString::number(int(GetParam())));
    if (GetParam() == TestDriver::SQLite)
        TestEnv::setDsnOption(broken, "Database", "/nonexistent/dir/x.db");
    else
        TestEnv::setDsnOption(broken, "Database", "no_such_database_here");
    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    pick(tab.NameSource, broken);
    ASSERT_EQ(dialogs.shown().size(), 1);  // the tree could not be built
    // The message must say more than the generic "ODBC Error".
    EXPECT_NE(dialogs.lastText(), "ODBC Error");
    dialogs.clear();
    // A source that breaks between the choice and the commit.
    QTest::keyClicks(tab.NameDBNameEdit, logonName());
    pick(tab.NameSource, names);
    click(tab.ODBCTables1, find(tab.ODBCTables1, "USERLIST", "USERNAME"));
    const QString table = find(tab.ODBCTables1, "USERLIST")->text(0);
    // The names source breaks only after the tree was built and the column clicked, so the failure
    // comes at commit time.
    TestEnv::setDsnOption(names, "Database", GetParam() == TestDriver::SQLite ? "/nonexistent/dir/y.db"
                                                                              : "no_such_database_either");
    QTest::mouseClick(tab.CommitButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1);  // the settings could not be loaded
    EXPECT_NE(dialogs.lastText(), "ODBC Error");
    // The logon-name values are written even though loading the settings then fails; the
    // registry's RADIUS source and the shared connection both stay on radius.
    EXPECT_EQ(odbc("NameDS"), names);
    EXPECT_EQ(odbc("NameTable"), table);
    EXPECT_EQ(odbc("RADIUSDS"), radius);
    EXPECT_EQ(dm.Hdbc1->DataSource(), radius);
}

TEST_P(ODBCTabTest, ASourceWithoutTablesShowsNoneAndARefusedCatalogueShowsTheDriversDiagnostic)
{
    const QString tag = QString::number(int(GetParam()));
    // A freshly made source that has no tables.
    const QString empty = TestEnv::makeDsn(GetParam(), "TabEmpty" + tag);
    // PostgreSQL can refuse the catalogue itself: a logon that may not read
    // the table of tables (a superuser always may) in a database of its own.
    QString refused, who;
    if (GetParam() == TestDriver::PostgreSQL) {
        // PostgreSQL only: a role that may log in but has no other rights, with SELECT on pg_class
        // revoked from PUBLIC, so it can connect but not list tables.
        refused = TestEnv::makeDsn(GetParam(), "TabNoCatalogue" + tag);
        who = QStringLiteral("qrs_nocatalogue_%1").arg(QCoreApplication::applicationPid());
        TestEnv::exec(refused, "DROP ROLE IF EXISTS " + who);
        TestEnv::exec(refused, "CREATE ROLE " + who + " LOGIN");
        TestEnv::exec(refused, "REVOKE SELECT ON pg_catalog.pg_class FROM PUBLIC");
    }
    // Drops the role whenever the test leaves this scope, including a return through a failed
    // ASSERT; with an empty name, as under SQLite, it does nothing.
    struct DropRole {
        QString dsn, who;
        ~DropRole()
        {
            if (!who.isEmpty()) TestEnv::exec(dsn, "DROP ROLE IF EXISTS " + who);
        }
    } dropRole{refused, who};

    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    QTest::keyClicks(tab.NameDBNameEdit, logonName());
    pick(tab.NameSource, empty);
    // An empty catalogue is no error: no message and no table nodes.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(tab.ODBCTables1->topLevelItemCount(), 0);
    if (refused.isEmpty()) return;  // SQLite lists the tables of any file it opens

    tab.NameDBNameEdit->clear();
    QTest::keyClicks(tab.NameDBNameEdit, who);
    pick(tab.NameSource, refused);
    EXPECT_EQ(tab.ODBCTables1->topLevelItemCount(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    // The driver's own words, not the exception's "Unable to determine table names".
    EXPECT_FALSE(dialogs.lastText().isEmpty());
    EXPECT_NE(dialogs.lastText(), "Unable to determine table names");
    EXPECT_NE(dialogs.lastText(), "ODBC Error");
    // The logon itself is taken: it was the catalogue that was refused.
    THdbc logon;
    logon.SetHenv(dm.Henv1);
    logon.SetDataSource(refused);
    logon.SetUserName(who);
    EXPECT_TRUE(logon.Connect());
    logon.Release();
}

QRS_BOTH_DRIVERS(ODBCTabTest);

// A server that asks for a password: picked with a wrong one, the tree stays
// empty, the server says why and nothing is written; picked again with the
// right one, the tree fills and the commit's shared connection logs on with it.
TEST(ODBCTabPassword, AWrongPasswordIsRefusedInTheServersWordsAndTheRightOneIsTaken)
{
    // PostgreSQL only; the registry starts with the trusted source for all three values.
    Registry().deleteKey(RegRoot::LocalMachine, QString::fromLatin1(ConfigValues::kAuthServiceKey));
    const QString trusted = TestEnv::makeDsn(TestDriver::PostgreSQL, "TabTrusted");
    TestEnv::exec(trusted, "CREATE TABLE OLDNAMES (LOGONNAME VARCHAR(255))");
    setOdbc("NameDS", trusted);
    setOdbc("NameTable", "OLDNAMES");
    setOdbc("RADIUSDS", trusted);
    const QString guarded = "TabGuarded";
    const QString role = TestEnv::makePasswordDsn(guarded, "open sesame");
    // Made through the trusted superuser, then handed to the role.
    const QString admin = TestEnv::makeDsn(TestDriver::PostgreSQL, "TabGuardedAdmin",
                                           {{"Database", TestEnv::dsnOption(guarded, "Database")}});
    // The admin source opens the same database as the guarded one but through the trusted
    // superuser, which creates USERLIST and hands its ownership to the role.
    TestEnv::exec(admin, "CREATE TABLE USERLIST (USERNAME VARCHAR(255)); ALTER TABLE USERLIST OWNER TO " + role);

    ScriptedDialogs dialogs;
    TRadOEDM dm;
    TODBCTab tab(dm);
    tab.show();
    QTest::keyClicks(tab.NameDBNameEdit, role);
    // The wrong password differs from the right one only by a trailing "!".
    QTest::keyClicks(tab.NameDBPasswordEdit, "open sesame!");
    pick(tab.NameSource, guarded);
    EXPECT_EQ(tab.ODBCTables1->topLevelItemCount(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    // The server's own message, naming the role, must come through rather than a generic text.
    EXPECT_TRUE(dialogs.lastText().contains(QString("password authentication failed for user \"%1\"").arg(role)))
        << dialogs.lastText().toStdString();
    // A refused pick writes nothing to the registry.
    EXPECT_EQ(odbc("NameDS"), trusted);
    EXPECT_EQ(odbc("RADIUSDSPassword"), "<missing>");
    dialogs.clear();

    tab.NameDBPasswordEdit->clear();
    QTest::keyClicks(tab.NameDBPasswordEdit, "open sesame");
    pick(tab.NameSource, trusted);
    pick(tab.NameSource, guarded);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    click(tab.ODBCTables1, find(tab.ODBCTables1, "USERLIST", "USERNAME"));
    tab.ODBCDataSources1->SetDataSource(guarded);
    QTest::mouseClick(tab.CommitButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(odbc("RADIUSDS"), guarded);
    EXPECT_EQ(odbc("RADIUSDSPassword"), "open sesame");
    THstmt st(nullptr);
    st.SetHdbc(dm.Hdbc1);
    // A query through dm.Hdbc1 after the commit shows the shared connection now logs on with the
    // committed role and password.
    EXPECT_TRUE(st.ExecSQL("SELECT USERNAME FROM USERLIST"));
}
