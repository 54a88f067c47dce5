#pragma once
// A RADIUS database on the driver under test named in the registry as both
// data sources, the data module on it, and the User and NAS Configuration
// window opened on it. Value entry dialogs are answered from a queue.
#include "ScriptedDialogs.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

class QAbstractItemView;
class QModelIndex;

#include <memory>

class TForm6;
class TRadOEDM;

class UsersFixture : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A second database with the schema and its own data source.
    QString makeRadiusDsn(const QString& name);
    // Creates the window (after the test has set up registry and rows).
    void openForm();
    void closeForm();

    void addUser(const QString& name);
    void addUserRow(const QString& logon, int attId, const QString& value, int order = 0);
    QString userValue(const QString& logon, int attId, int order = 0);
    QStringList userOrders(const QString& logon, int attId);
    QString count(const QString& table, const QString& where = {});

    // Makes the database refuse every delete from the table with "kept by the test".
    void refuseDeletes(const QString& table);
    // Answers the next value entry dialogs with these texts, in order.
    void answerValues(const QStringList& texts);
    int valueDialogsLeft() const { return int(m_values->size()); }

    static void setEncryptionPassword(const QString& password);
    // What a grid's delegate draws for one cell, on white.
    static QImage renderCell(QAbstractItemView* view, const QModelIndex& index);
    // The value of the darkest pixel (0 black, 255 white).
    static int darkest(const QImage& image);

    void exec(const QString& sql) { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) { return TestEnv::scalar(dsn, sql); }

    QString dsn;
    ScriptedDialogs dialogs;
    std::unique_ptr<TRadOEDM> dm;
    std::unique_ptr<TForm6> form;

private:
    std::shared_ptr<QStringList> m_values = std::make_shared<QStringList>();
};
