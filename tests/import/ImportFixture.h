#pragma once
// The seeded database of each test, the import's connection on it, and the
// checks the import tests make through plain ODBC.
#include "SeededDatabaseFixture.h"
#include "TImportDatabase.h"

#include <QStringList>

#include <memory>

// A file in the test's work directory with the bytes given; its path.
QString writeTestFile(const QString& name, const QByteArray& bytes);
// The instance directory's conversion log, "(missing)" without one.
QByteArray conversionLog();

class ImportFixture : public SeededDatabaseFixture {
protected:
    ImportFixture() : SeededDatabaseFixture("IMPORT") {}
    void TearDown() override;

    // "ATTID order required value" of each of the user's rows, by ATTID and order.
    QStringList rowsOf(const QString& user);
    QString valueOf(const QString& user, int attId, int order = 0);
    bool userExists(const QString& user);

    // A fresh import database on the data module's connection.
    TImportDatabase& database(const QString& encryptionPassword = QString());

    static QString Key() { return QStringLiteral("import-key-1"); }

    std::unique_ptr<TImportDatabase> db;
};
