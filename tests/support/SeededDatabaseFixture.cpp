/*
 * Gives each test a fresh data source named with the prefix and a serial number. The schema is
 * installed on it before the environment and connection objects are made.
 */
#include "SeededDatabaseFixture.h"

#include "SchemaInstaller.h"
#include "THdbc.h"
#include "THenv.h"

void SeededDatabaseFixture::SetUp()
{
    // The serial is shared by every test in the program, so no two tests in one run get the same
    // name.
    static int serial = 0;
    driver = GetParam();
    dsn = TestEnv::makeDsn(driver, QStringLiteral("%1%2").arg(QLatin1String(m_dsnPrefix)).arg(++serial));
    SchemaInstaller installer;
    ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
    dataModule = std::make_unique<QObject>();
    // Both objects are given dataModule as their parent, and TearDown's reset ends that module.
    Henv1 = new THenv(dataModule.get());
    Hdbc1 = new THdbc(dataModule.get());
    Hdbc1->SetDataSource(dsn);
}

void SeededDatabaseFixture::TearDown() { dataModule.reset(); }
