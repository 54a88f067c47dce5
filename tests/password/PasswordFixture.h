#pragma once
// A RADIUS database per test on the driver under test, the data module's
// environment and connection on it, and the registry of the test's own
// instance directory holding the database encryption password.
#include "TestEnv.h"
#include "THdbc.h"
#include "THenv.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

class PasswordFixture {
protected:
    void setUpDatabase(TestDriver driver);
    void tearDownDatabase();

    // One attribute row of a group or a user, stored as given.
    void addGroupRow(int groupId, int attId, const QString& stored, int order = 0);
    void addUserRow(const QString& logon, int attId, const QString& stored, int order = 0);
    void addGroupNull(int groupId, int attId);
    // Stored ATTValue of a row, "NULL" for null, "" when the row is missing.
    QString groupValue(int groupId, int attId, int order = 0);
    QString userValue(const QString& logon, int attId, int order = 0);
    // Every row of both tables, as "table|owner|attid|order|value" lines.
    QStringList allRows();

    // Makes the database refuse any change of one user's rows.
    void rejectUpdatesOf(const QString& logon);

    static void setStoredPassword(const QString& password);
    static QString storedPassword();

    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }

    TestDriver driver = TestDriver::SQLite;
    QString dsn;
    std::unique_ptr<QObject> dataModule;
    THenv* Henv1 = nullptr;
    THdbc* Hdbc1 = nullptr;
};


