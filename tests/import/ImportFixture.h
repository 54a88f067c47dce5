#pragma once
// A seeded RADIUS database per test on the driver under test, the import's
// connection on it, and the checks the import tests make through plain ODBC.
#include "TImportDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class THenv;
class THdbc;

// A file in the test's work directory with the bytes given; its path.
QString writeTestFile(const QString& name, const QByteArray& bytes);
// The instance directory's conversion log, "(missing)" without one.
QByteArray conversionLog();

class ImportFixture : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }
    int count(const QString& tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }
    // "ATTID order required value" of each of the user's rows, by ATTID and order.
    QStringList rowsOf(const QString& user);
    QString valueOf(const QString& user, int attId, int order = 0);
    bool userExists(const QString& user);

    // A fresh import database on the data module's connection.
    TImportDatabase& database(const QString& encryptionPassword = QString());

    static QString Key() { return QStringLiteral("import-key-1"); }

    TestDriver driver = TestDriver::SQLite;
    QString dsn;
    std::unique_ptr<QObject> dataModule;
    THenv* Henv1 = nullptr;
    THdbc* Hdbc1 = nullptr;
    std::unique_ptr<TImportDatabase> db;
};
