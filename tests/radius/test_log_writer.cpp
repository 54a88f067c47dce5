// The log writer on both drivers: every queued row reaches its table by the
// stop, in whole chunks and one by one, with its values as given.
#include "RadiusLogWriter.h"
#include "SchemaInstaller.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

class LogWriter : public ::testing::TestWithParam<TestDriver> {};

TEST_P(LogWriter, EveryQueuedRowIsWrittenByTheStop)
{
    // The counter gives each driver's run its own data source name, so the second driver never
    // finds the first one's tables or rows.
    static int serial = 0;
    const QString dsn = TestEnv::makeDsn(GetParam(), QStringLiteral("LOGW%1").arg(++serial));
    SchemaInstaller installer;
    ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
    RadiusSettings settings;
    settings.radiusDS = dsn;
    QStringList problems;
    RadiusLogWriter writer(settings, [&](const QString& p) { problems << p; });
    writer.start();
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    // 70 of each kind: two multi-row chunks and single rows, whatever the batches.
    for (int i = 0; i < 70; ++i)
        for (RadiusLogRow::Kind kind : {RadiusLogRow::Request, RadiusLogRow::Accept, RadiusLogRow::Error,
                                        RadiusLogRow::Challenge})
            writer.add({kind, QStringLiteral("O'Hara %1").arg(i), QStringLiteral("text %1").arg(i), 7, 1000 + i,
                        QStringLiteral("192.0.2.1"), when});
    // stop must come before the counts below, because the test expects every queued row to be in
    // its table once stop returns.
    writer.stop();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // 70 rows for each of the four kinds gives 280.
    EXPECT_EQ(writer.written(), 280u);
    for (const char* table : {"REQLOG", "ACCLOG", "ERRUSE2", "CHALLOG2"})
        EXPECT_EQ(TestEnv::scalar(dsn, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RequestID > 0").arg(table)), "70")
            << table;
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT ErrorStr FROM ERRUSE2 WHERE UserName = 'O''Hara 69'"), "text 69");
    // For i = 3 the two numbers given are 7 and 1003, and 7 + 1003 = 1010, so both numbers land in
    // the error table's two numeric columns.
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT UDPPort + ErrorID FROM ERRUSE2 WHERE UserName = 'O''Hara 3'"), "1010");
    // For i = 40 the second number is 1040, so that number becomes the request table's Port.
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT Port FROM REQLOG WHERE UserName = 'O''Hara 40'"), "1040");
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT AType FROM ACCLOG WHERE UserName = 'O''Hara 0'"), "text 0");
    // The challenge rows take the request rows' address and time, and every row shares the one
    // time in when, so MAX(RTime) is that time.
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM CHALLOG2 WHERE IPAddress = '192.0.2.1' AND TimeSent = "
                                   "(SELECT MAX(RTime) FROM REQLOG)"),
              "70");
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(DISTINCT RTime) FROM REQLOG"), "1");
}

// Creates the suite once for each driver.
QRS_BOTH_DRIVERS(LogWriter);
