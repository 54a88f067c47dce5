#pragma once
// A fresh database per test on the driver under test, with an owner holding one
// environment and one connection to it, as a window or the data module would.
#include "TestEnv.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"

#include <gtest/gtest.h>

#include <memory>

class OdbcTest : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPg() const { return GetParam() == TestDriver::PostgreSQL; }
    // A new data source (and database) named uniquely for this test.
    QString newDsn(const QMap<QString, QString>& options = {});
    // A statement on dbc, owned by the fixture's owner.
    THstmt* stmt(const QString& name = QStringLiteral("Hstmt1"));
    // A table T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40)) with rows 1..n named "rN".
    void makeNamedRows(int n);
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }
    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }

    QString dsn;
    std::unique_ptr<QObject> owner;
    THenv* env = nullptr;
    THdbc* dbc = nullptr;
};

