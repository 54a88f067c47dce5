#pragma once
// A seeded RADIUS database per test on the driver under test, with the data
// module's environment and connection on it, and the checks the dictionary
// tests make through plain ODBC.
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <memory>

class THenv;
class THdbc;

class DictionaryFixture : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }
    int count(const QString& tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }
    int highestAttId() { return scalar("SELECT MAX(ATTID) FROM ATTDB").toInt(); }

    // A vendor with two attributes (one with a value), a user and a group row
    // for each, a NAS client, and a group whose attribute is the group's own.
    void addVendorWithUse(int vendor, int firstAttId);
    void addGroup(int groupId, const QString& name);
    // Makes every delete of the table fail, on either database.
    void refuseDeletesOn(const QString& table);
    // Every row of the dictionary, users, groups and NAS clients, for
    // "nothing changed" checks.
    QString snapshot();

    static QString dataFile(const QString& name);

    TestDriver driver = TestDriver::SQLite;
    QString dsn;
    std::unique_ptr<QObject> dataModule;
    THenv* Henv1 = nullptr;
    THdbc* Hdbc1 = nullptr;
};
