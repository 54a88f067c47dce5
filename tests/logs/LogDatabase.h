#pragma once
// A RADIUS database on the driver under test with the data module's
// environment and connection on it, and log rows written as the service would.
#include "TestEnv.h"

#include <QObject>
#include <QString>

#include <memory>

class TRadOEDM;
class THdbc;
class THenv;

struct LogDatabase {
    explicit LogDatabase(TestDriver d);
    ~LogDatabase();

    // One row of a log; time as "yyyy-mm-dd hh:mm:ss[.fff]".
    void addError(int id, const QString& user, const QString& time, int port = 1645,
                  const QString& ip = QStringLiteral("10.0.0.1"));
    void addRequest(int id, const QString& user, const QString& time, int port = 1645,
                    const QString& ip = QStringLiteral("10.0.0.1"));
    void addAccept(int id, const QString& user, const QString& time);
    void addChallenge(int id, const QString& user, const QString& time);
    // n request rows from firstId on, all logged at time.
    void addRequests(int firstId, int n, const QString& time);
    int rows(const QString& table) const { return scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    void exec(const QString& sql) const { TestEnv::exec(dsn, sql); }
    QString scalar(const QString& sql) const { return TestEnv::scalar(dsn, sql); }

    TestDriver driver;
    QString dsn;
    std::unique_ptr<TRadOEDM> dm;
    THenv* Henv1;
    THdbc* Hdbc1;
};
