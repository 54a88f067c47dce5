#pragma once
// A data source with its environment and connection for grid tests, and
// statements that differ between the two databases.
#include "TestEnv.h"

#include <QObject>
#include <QString>

class THenv;
class THdbc;

struct GridDb {
    GridDb(TestDriver d, const QString& name, const QMap<QString, QString>& options = {});
    ~GridDb();

    // INSERT of rows 1..n into T(ID, NAME) with NAME 'n' || ID.
    void fillNumbered(const QString& table, int n) const;
    QString scalar(const QString& sql) const { return TestEnv::scalar(dsn, sql); }
    void exec(const QString& sql) const { TestEnv::exec(dsn, sql); }

    TestDriver driver;
    QString dsn;
    QObject owner;
    THenv* env;
    THdbc* dbc;
};
