/*
 * Sets up a RADIUS database on one test driver and writes log rows into it with plain SQL. The
 * constructor makes a fresh data source, installs the schema on it and points a new TRadOEDM data
 * module and its connection at it; tests then reach the database through Henv1 and Hdbc1, or
 * through exec and scalar. Each add method inserts rows into one log table, quoting the user name
 * and address with SqlText::quote, while the time goes between fixed quotes unchanged, so it must
 * hold no quote of its own.
 */
#include "LogDatabase.h"

#include "SchemaInstaller.h"
#include "SqlText.h"
#include "TRadOEDM.h"

#include <gtest/gtest.h>

LogDatabase::LogDatabase(TestDriver d) : driver(d)
{
    // A static counter gives each instance its own data source name: LOGS1, LOGS2 and so on.
    static int serial = 0;
    dsn = TestEnv::makeDsn(d, QStringLiteral("LOGS%1").arg(++serial));
    SchemaInstaller installer;
    // A failed install is reported with the installer's text without ending the test, and setup
    // goes on.
    EXPECT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
    dm = std::make_unique<TRadOEDM>(nullptr, false);
    Henv1 = dm->Henv1;
    Hdbc1 = dm->Hdbc1;
    Hdbc1->SetDataSource(dsn);
    dm->NameDS = dsn;
    dm->RADIUSDS = dsn;
    dm->NameTable = QStringLiteral("LOGONAME");
    dm->NameCol = QStringLiteral("LOGONNAME");
    dm->NameDescCol = QStringLiteral(", NameDescription");
}

// The body runs before the dm member is destroyed, so the connection is released while the data
// module still exists.
LogDatabase::~LogDatabase() { Hdbc1->Release(); }

void LogDatabase::addError(int id, const QString& user, const QString& time, int port, const QString& ip)
{
    // The request ID is written as the ErrorID too.
    exec(QStringLiteral("INSERT INTO ERRUSE2 (RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress) "
                        "VALUES (%1, %2, 'Bad password', %1, '%3', %4, %5)")
             .arg(id)
             .arg(SqlText::quote(user), time)
             .arg(port)
             .arg(SqlText::quote(ip)));
}

void LogDatabase::addRequest(int id, const QString& user, const QString& time, int port, const QString& ip)
{
    exec(QStringLiteral("INSERT INTO REQLOG (RequestID, UserName, RTime, Port, IPAddr) VALUES (%1, %2, '%3', %4, %5)")
             .arg(id)
             .arg(SqlText::quote(user), time)
             .arg(port)
             .arg(SqlText::quote(ip)));
}

void LogDatabase::addAccept(int id, const QString& user, const QString& time)
{
    exec(QStringLiteral("INSERT INTO ACCLOG (RequestID, UserName, AType, TimeSent, IPAddress) "
                        "VALUES (%1, %2, 'Accept', '%3', '10.0.0.2')")
             .arg(id)
             .arg(SqlText::quote(user), time));
}

void LogDatabase::addChallenge(int id, const QString& user, const QString& time)
{
    exec(QStringLiteral("INSERT INTO CHALLOG2 (RequestID, UserName, Challenge, TimeSent, IPAddress) "
                        "VALUES (%1, %2, '12345678', '%3', '10.0.0.3')")
             .arg(id)
             .arg(SqlText::quote(user), time));
}

void LogDatabase::addRequests(int firstId, int n, const QString& time)
{
    // Both branches write IDs firstId to firstId + n - 1 in one statement, a recursive query on
    // SQLite and generate_series otherwise; firstId 10 with n 70000 gives IDs 10 to 70009.
    if (driver == TestDriver::SQLite)
        exec(QStringLiteral("WITH RECURSIVE g(x) AS (SELECT %1 UNION ALL SELECT x + 1 FROM g WHERE x < %2) "
                            "INSERT INTO REQLOG (RequestID, UserName, RTime, Port, IPAddr) "
                            "SELECT x, 'bulk', '%3', 1645, '10.0.0.9' FROM g")
                 .arg(firstId)
                 .arg(firstId + n - 1)
                 .arg(time));
    else
        exec(QStringLiteral("INSERT INTO REQLOG (RequestID, UserName, RTime, Port, IPAddr) "
                            "SELECT g, 'bulk', '%3', 1645, '10.0.0.9' FROM generate_series(%1, %2) g")
                 .arg(firstId)
                 .arg(firstId + n - 1)
                 .arg(time));
}
