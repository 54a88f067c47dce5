#pragma once
// A data source with its environment and connection for grid tests, and
// statements that differ between the two databases.
#include "TestEnv.h"

#include <QObject>

#include <gtest/gtest.h>

#include <exception>
#include <QString>

class THenv;
class THdbc;

struct GridDb {
    GridDb(TestDriver d, const QString& name, const QMap<QString, QString>& options = {});
    ~GridDb();

    // INSERT of rows 1..n into T(ID, NAME) with NAME 'n' || ID.
    void fillNumbered(const QString& table, int n) const;
    QString scalar(const QString& sql) const { return TestEnv::scalar(dsn, sql); }
    // Runs f; an ODBC failure fails the test with the driver's diagnostic.
    template <class F>
    void odbc(F f, int line = __builtin_LINE()) const
    {
        try {
            f();
        } catch (const std::exception& e) {
            FAIL() << "line " << line << ": " << failureText(e).toStdString();
        }
    }
    // The failure's text and the driver's diagnostic, when it has one.
    QString failureText(const std::exception& e) const;
    void exec(const QString& sql) const { TestEnv::exec(dsn, sql); }

    TestDriver driver;
    QString dsn;
    QObject owner;
    THenv* env;
    THdbc* dbc;
};
