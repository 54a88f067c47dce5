// The data source list and the table tree on the real drivers: the driver
// manager's user and system data sources, the catalogue of a SQLite file and
// of a PostgreSQL database.
#include "EODBCNoHenv.h"
#include "EODBCNoSuchDataSource.h"
#include "EODBCNoTables.h"
#include "ScriptedDialogs.h"
#include "TDataSourceDatabase.h"
#include "TDataSourceNames.h"
#include "THenv.h"
#include "TODBCDataSources.h"
#include "TODBCTables.h"
#include "TTableCatalog.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// A system data source of this program's own: the shared system odbc.ini is
// copied aside with one more entry before the first ODBC call.
class SystemSourceEnv : public ::testing::Environment {
public:
    // Runs once before any test: a private directory gets a copy of the driver list (odbcinst.ini)
    // and a freshly written odbc.ini holding only aSystemSource, and ODBCSYSINI is then pointed at
    // that directory.
    void SetUp() override
    {
        const QString dir = TestEnv::workDir() + "/odbcsys";
        QDir().mkpath(dir);
        // QFile::copy will not overwrite an existing file, so a copy left by an earlier run is
        // removed first.
        QFile::remove(dir + "/odbcinst.ini");
        QFile::copy(qEnvironmentVariable("ODBCSYSINI") + "/odbcinst.ini", dir + "/odbcinst.ini");
        QFile ini(dir + "/odbc.ini");
        // Truncate keeps a rerun from appending a second aSystemSource section.
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(QString("[aSystemSource]\nDriver=SQLite3\nDatabase=%1/system.db\n")
                      .arg(TestEnv::workDir())
                      .toUtf8());
        ini.close();
        qputenv("ODBCSYSINI", dir.toUtf8());
    }
};
// Registered during static initialisation so it runs before any test; the returned pointer is
// never read.
const auto* const g_systemSource = ::testing::AddGlobalTestEnvironment(new SystemSourceEnv);

// Captions of the top-level items in tree order, that is the table and view names.
QStringList topLevel(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) out << tree.topLevelItem(i)->text(0);
    return out;
}

// Captions of an item's children; a null item yields an empty list, so a missing branch fails a
// comparison instead of crashing.
QStringList children(const QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

// Finds the table by name ignoring case, since the drivers report names in different case, then
// the child whose caption is exactly "Columns" or "Indexes"; returns nullptr if either is absent.
QTreeWidgetItem* branch(const QTreeWidget& tree, const QString& table, const QString& caption)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree.topLevelItem(i);
        if (t->text(0).compare(table, Qt::CaseInsensitive) != 0) continue;
        for (int j = 0; j < t->childCount(); ++j)
            if (t->child(j)->text(0) == caption) return t->child(j);
    }
    return nullptr;
}

// Lower-cases every name so one expectation serves both drivers.
QStringList lower(QStringList l)
{
    for (QString& s : l) s = s.toLower();
    return l;
}

// Names as the driver reports them: PostgreSQL folds unquoted names to lower case.
class CatalogTest : public ::testing::TestWithParam<TestDriver> {
protected:
    // Each driver gets its own source, named by its enum number, holding two tables, a unique
    // index over three columns and a view: three catalogue entries.
    void SetUp() override
    {
        dsn = TestEnv::makeDsn(GetParam(), QString("Catalog%1").arg(int(GetParam())));
        TestEnv::exec(dsn, "CREATE TABLE LOGONAME (LOGONNAME VARCHAR(255) NOT NULL, NameDescription VARCHAR(255), "
                           "Realm VARCHAR(20), Zone VARCHAR(20))");
        TestEnv::exec(dsn, "CREATE UNIQUE INDEX LOGONAME_KEY ON LOGONAME (LOGONNAME, Realm, Zone)");
        TestEnv::exec(dsn, "CREATE TABLE NAS (NASIP VARCHAR(15), NASSECRET VARCHAR(40))");
        TestEnv::exec(dsn, "CREATE VIEW LOGONVIEW AS SELECT LOGONNAME FROM LOGONAME");
    }
    QString dsn;
};
}  // namespace

TEST(DataSourceNames, ListsUserAndSystemSourcesSortedWithoutRegardToCase)
{
    const QString a = TestEnv::makeDsn(TestDriver::SQLite, "zeta_source");
    const QString b = TestEnv::makeDsn(TestDriver::SQLite, "Beta_source");
    THenv henv;
    // The listing must hold both user sources made here and the system source from the private
    // odbc.ini.
    const QStringList listed = TDataSourceNames::List(&henv);
    EXPECT_TRUE(listed.contains(a) && listed.contains(b) && listed.contains("aSystemSource")) << listed.join(",").toStdString();
    // A second listing starts again from the first data source.
    EXPECT_EQ(TDataSourceNames::List(&henv), listed);

    QStringList expected = listed;
    expected.sort(Qt::CaseInsensitive);
    // Sorted is List sorted ignoring case; "aSystemSource" before "Beta_source" holds only under
    // that ordering, since an upper-case B sorts ahead of a lower-case a by code.
    EXPECT_EQ(TDataSourceNames::Sorted(&henv), expected);
    EXPECT_LT(expected.indexOf("aSystemSource"), expected.indexOf("Beta_source"));
    EXPECT_LT(expected.indexOf("Beta_source"), expected.indexOf("zeta_source"));

    ScriptedDialogs dialogs;
    TODBCDataSources list;
    list.SetHenv(&henv);
    // The combo box holds exactly the sorted names, starts on the first one and cannot be typed
    // into.
    ASSERT_EQ(list.count(), expected.size());
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.itemText(i), expected[i]);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_FALSE(list.isEditable());
}

TEST(DataSourceDatabase, NamesTheFileOrTheServerBehindASource)
{
    const QString file = TestEnv::makeDsn(TestDriver::SQLite, "DescribedFile");
    const QString server = TestEnv::makeDsn(TestDriver::SQLite, "DescribedServer",
                                            {{"Driver", "PostgreSQL"}, {"Servername", "db1.example"}, {"Port", "5433"},
                                             {"Database", "radius"}, {"Password", "not-for-eyes"}});
    const QString bare = TestEnv::makeDsn(TestDriver::SQLite, "DescribedBare", {{"Database", ""}});
    const struct {
        QString dsn, expected;
    } cases[] = {
        {file, "driver SQLite3, file " + TestEnv::workDir() + "/DescribedFile.db"},
        {server, "driver PostgreSQL, host db1.example, port 5433, database radius"},
        {bare, "driver SQLite3"},
        {"aSystemSource", "driver SQLite3, file " + TestEnv::workDir() + "/system.db"},
        {"NoSuchSource", "not a configured data source"},
        {"", "not a configured data source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        EXPECT_EQ(TDataSourceDatabase::Describe(c.dsn), c.expected);
    }
    const TDataSourceDatabase d = TDataSourceDatabase::Of(server);
    EXPECT_TRUE(d.Configured);
    EXPECT_EQ(d.Host, "db1.example");
    EXPECT_TRUE(d.File.isEmpty());
    EXPECT_FALSE(TDataSourceDatabase::Of("NoSuchSource").Configured);
}

TEST(DataSourceNames, TheThreeFailuresCarryTheirTexts)
{
    try {
        // With no environment, List throws EODBCNoHenv; SetHenv(nullptr) and Refresh on a tree
        // without an environment throw the same type.
        TDataSourceNames::List(nullptr);
        FAIL() << "no exception";
    } catch (const ODBCError& e) {
        EXPECT_NE(dynamic_cast<const EODBCNoHenv*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "No ODBC Environment handle specified");
    }
    TODBCDataSources list;
    EXPECT_THROW(list.SetHenv(nullptr), EODBCNoHenv);
    TODBCTables tree;
    EXPECT_THROW(tree.Refresh(), EODBCNoHenv);

    THenv henv;
    list.SetHenv(&henv);
    try {
        // An unknown name throws EODBCNoSuchDataSource with the name quoted in its text.
        list.SetDataSource("NoSuchSource");
        FAIL() << "no exception";
    } catch (const ODBCError& e) {
        EXPECT_NE(dynamic_cast<const EODBCNoSuchDataSource*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "The DataSource \"NoSuchSource\" does not exist");
    }
    EXPECT_STREQ(EODBCNoTables().what(), "Unable to determine table names");
}

TEST(DataSourceList, SelectingByNameIsNotAUserSelectionButAPickIs)
{
    const QString first = TestEnv::makeDsn(TestDriver::SQLite, "PickFirst");
    const QString second = TestEnv::makeDsn(TestDriver::SQLite, "PickSecond");
    TestEnv::exec(second, "CREATE TABLE PICKED (A INTEGER)");
    THenv henv;
    ScriptedDialogs dialogs;
    TODBCTables tree;
    tree.SetHenv(&henv);
    TODBCDataSources list;
    list.SetHenv(&henv);
    list.SetTableList(&tree);
    QStringList calls;
    // The handler records the tree's row count when it runs, which shows whether it ran before or
    // after the tree was filled.
    list.OnChange = [&] { calls << "OnChange tree=" + QString::number(tree.topLevelItemCount()); };

    // The stored name is the one as listed, "PickFirst"; choosing by name fires no handler and
    // leaves the tree empty.
    list.SetDataSource("pickfirst");  // the list's search ignores case
    EXPECT_EQ(list.DataSource(), first);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(tree.topLevelItemCount(), 0);

    // The user moves one entry down: the handler runs first, then the tree is filled.
    list.show();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.DataSource(), second);
    // A count of 0 shows the handler ran before the tree was filled with PICKED.
    EXPECT_EQ(calls, QStringList{"OnChange tree=0"});
    EXPECT_EQ(tree.DataSource(), second);
    EXPECT_EQ(lower(topLevel(tree)), QStringList{"picked"});

    // Without AutoUpdate the handler still runs but the tree is left alone.
    list.AutoUpdate = false;
    QTest::keyClick(&list, Qt::Key_Up);
    // The second key press still reaches the handler, but the tree keeps the second source.
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(tree.DataSource(), second);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
}

TEST_P(CatalogTest, TablesViewsAndColumnsInTheDriversOrder)
{
    ScriptedDialogs dialogs;
    THenv henv;
    TODBCTables tree;
    tree.SetHenv(&henv);
    // With indexes hidden, each table gets only a "Columns" branch.
    tree.ShowIndexes = false;
    tree.SetDataSource(dsn);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    // SQLite lists tables before views.
    EXPECT_EQ(lower(topLevel(tree)), GetParam() == TestDriver::SQLite
                                         ? (QStringList{"logoname", "nas", "logonview"})
                                         : (QStringList{"logoname", "logonview", "nas"}));
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_EQ(children(tree.topLevelItem(i)), QStringList{"Columns"});
    EXPECT_EQ(lower(children(branch(tree, "LOGONAME", "Columns"))),
              (QStringList{"logonname", "namedescription", "realm", "zone"}));
    EXPECT_EQ(lower(children(branch(tree, "LOGONVIEW", "Columns"))), QStringList{"logonname"});

    // Table, Column and Text follow the selection.
    EXPECT_EQ(tree.Table(), "");
    EXPECT_EQ(tree.Column(), "");
    // Child 1 of NAS's columns is NASSECRET, the second column created.
    QTreeWidgetItem* column = branch(tree, "NAS", "Columns")->child(1);
    tree.setCurrentItem(column);
    EXPECT_EQ(tree.Table().toLower(), "nas");
    EXPECT_EQ(tree.Column().toLower(), "nassecret");
    EXPECT_EQ(tree.Text().toLower(), "nassecret");
    // On the "Columns" node no column is selected and Text is the caption itself.
    tree.setCurrentItem(column->parent());
    EXPECT_EQ(tree.Column(), "");
    EXPECT_EQ(tree.Text(), "Columns");
    tree.setCurrentItem(column->parent()->parent());
    EXPECT_EQ(tree.Table().toLower(), "nas");
    EXPECT_EQ(tree.Column(), "");
    EXPECT_EQ(tree.FullConnectString(), "");
    // Picked again, the tree is built anew rather than added to.
    tree.SetDataSource(dsn);
    // Three rather than six shows the second pick rebuilt the tree.
    EXPECT_EQ(tree.topLevelItemCount(), 3);
}

TEST_P(CatalogTest, AnIndexOfThreeColumnsIsListedOnce)
{
    THenv henv;
    TTableCatalog catalog(&henv);
    catalog.DataSource = dsn;
    QList<TCatalogTable> tables;
    // Read fills one entry per table or view; the checks rely on LOGONAME coming first.
    catalog.Read(tables);
    ASSERT_EQ(tables.size(), 3);
    // The index over three columns appears once, not once per column.
    EXPECT_EQ(lower(tables[0].Indexes), QStringList{"logoname_key"});
    EXPECT_TRUE(tables[1].Indexes.isEmpty());
    EXPECT_TRUE(tables[2].Indexes.isEmpty());

    ScriptedDialogs dialogs;
    TODBCTables tree;
    tree.SetHenv(&henv);
    tree.SetDataSource(dsn);
    // With ShowIndexes left at its default, LOGONAME gets an "Indexes" branch after "Columns".
    EXPECT_EQ(children(tree.topLevelItem(0)), (QStringList{"Columns", "Indexes"}));
    EXPECT_EQ(lower(children(branch(tree, "LOGONAME", "Indexes"))), QStringList{"logoname_key"});
}

TEST_P(CatalogTest, AFailedConnectionShowsTheDriversDiagnosticAndLeavesTheTreeEmpty)
{
    // SQLite: a database file in a directory that does not exist; PostgreSQL:
    // a role the cluster does not know, typed as the logon name.
    const QString broken = TestEnv::makeDsn(GetParam(), QString("Broken%1").arg(int(GetParam())));
    // Only the SQLite case needs the broken source; PostgreSQL reuses the good source with an
    // unknown logon name.
    if (GetParam() == TestDriver::SQLite) TestEnv::setDsnOption(broken, "Database", "/nonexistent/dir/x.db");
    ScriptedDialogs dialogs;
    THenv henv;
    TODBCTables tree;
    tree.SetHenv(&henv);
    tree.SetDataSource(dsn);
    // The tree is filled first, so an empty tree afterwards shows the failed pick cleared it.
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    if (GetParam() == TestDriver::PostgreSQL) tree.SetUserName("nobody_here");
    tree.SetDataSource(GetParam() == TestDriver::PostgreSQL ? dsn : broken);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    // The box must carry the driver's diagnostic, not just the generic title.
    EXPECT_NE(dialogs.lastText(), "ODBC Error");
    if (GetParam() == TestDriver::PostgreSQL) {
        EXPECT_TRUE(dialogs.lastText().contains("nobody_here")) << dialogs.lastText().toStdString();
    }
    EXPECT_TRUE(henv.Children().Items().isEmpty());  // the connection went with the rebuild

    // With the right logon the same pick fills the tree.
    dialogs.clear();
    // Clearing the logon name lets the same source fill the tree again, with no new box.
    tree.SetUserName("");
    tree.SetDataSource(dsn);
    EXPECT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

QRS_BOTH_DRIVERS(CatalogTest);

TEST(Catalog, ATableWhoseColumnsTheDriverRefusesIsStillListed)
{
    // A SQLite view over a table that has gone: the driver cannot list its columns.
    const QString dsn = TestEnv::makeDsn(TestDriver::SQLite, "BrokenView");
    TestEnv::exec(dsn, "CREATE TABLE GONE (A INTEGER)");
    TestEnv::exec(dsn, "CREATE VIEW ORPHAN AS SELECT A FROM GONE");
    TestEnv::exec(dsn, "DROP TABLE GONE");
    TestEnv::exec(dsn, "CREATE TABLE KEPT (B INTEGER)");
    ScriptedDialogs dialogs;
    THenv henv;
    TODBCTables tree;
    tree.SetHenv(&henv);
    tree.ShowIndexes = false;
    // The orphan view's columns cannot be read, yet no box appears and the view is still listed.
    tree.SetDataSource(dsn);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    QStringList listed = lower(topLevel(tree));
    // Sorted because this case does not depend on the order the driver reports.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"kept", "orphan"}));
    EXPECT_EQ(lower(children(branch(tree, "KEPT", "Columns"))), QStringList{"b"});
    ASSERT_NE(branch(tree, "ORPHAN", "Columns"), nullptr);
    EXPECT_EQ(children(branch(tree, "ORPHAN", "Columns")), QStringList{});
}
