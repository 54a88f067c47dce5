/*
 * Sets up ODBC for each test: SetUp creates a fresh data source and an owner object holding an
 * environment and a connection to it. Statements from stmt share that owner, so TearDown's reset
 * deletes them all together.
 */
#include "OdbcFixture.h"

void OdbcTest::SetUp()
{
    dsn = newDsn();
    owner = std::make_unique<QObject>();
    owner->setObjectName("DataModule");
    env = new THenv(owner.get());
    env->setObjectName("Henv1");
    dbc = new THdbc(owner.get());
    dbc->setObjectName("Hdbc1");
    dbc->SetDataSource(dsn);
}

void OdbcTest::TearDown() { owner.reset(); }

QString OdbcTest::newDsn(const QMap<QString, QString>& options)
{
    // The serial only grows, so each data source in the process gets a distinct name.
    static int serial = 0;
    return TestEnv::makeDsn(GetParam(), QStringLiteral("ODBC%1").arg(++serial), options);
}

THstmt* OdbcTest::stmt(const QString& name)
{
    auto* s = new THstmt(owner.get());
    s->setObjectName(name);
    s->SetHdbc(dbc);
    return s;
}

void OdbcTest::makeNamedRows(int n)
{
    exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40))");
    for (int i = 1; i <= n; ++i) exec(QStringLiteral("INSERT INTO T VALUES (%1, 'r%1')").arg(i));
}
