// The run's databases are reachable through the project's own driver entries.
#include "TestEnv.h"

#include <gtest/gtest.h>

class Environment : public ::testing::TestWithParam<TestDriver> {};

TEST_P(Environment, FreshDataSourceAnswersAQuery)
{
    const QString dsn = TestEnv::makeDsn(GetParam(), "ENVCHECK");
    TestEnv::exec(dsn, "CREATE TABLE T (A INTEGER)");
    TestEnv::exec(dsn, "INSERT INTO T VALUES (42)");
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT A FROM T"), "42");
}

QRS_BOTH_DRIVERS(Environment);
