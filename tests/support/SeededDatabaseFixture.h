#pragma once
// A seeded RADIUS database per test on the driver under test, with the data
// module's environment and connection on it, and checks through plain ODBC.
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <memory>

class THenv;
class THdbc;

class SeededDatabaseFixture : public ::testing::TestWithParam<TestDriver> {
protected:
    // dsnPrefix names the test's data sources, a serial number after it.
    explicit SeededDatabaseFixture(const char* dsnPrefix) : m_dsnPrefix(dsnPrefix) {}
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }
    int count(const QString& tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }

    TestDriver driver = TestDriver::SQLite;
    QString dsn;
    std::unique_ptr<QObject> dataModule;
    THenv* Henv1 = nullptr;
    THdbc* Hdbc1 = nullptr;

private:
    const char* m_dsnPrefix;
};
