// The attack alarm from the authentication service's own process: a burst
// of bad passwords through radclient, with the shortest check period the
// settings allow (one minute), reaches a real mail server (aiosmtpd) once.
#include "AuthServiceFixture.h"
#include "SmtpSink.h"

#include <gtest/gtest.h>

class AlarmService : public AuthServiceFixture {};

TEST_P(AlarmService, BadPasswordsOverTheThresholdSendOneMailFromTheService)
{
    SmtpSink sink;
    QString error;
    ASSERT_TRUE(sink.start(&error)) << error.toStdString();
    addUser("alice", {{2, "wonder land", 1}});
    setValue("MISC", "Attack Check Time", "1");
    setValue("MISC", "Attack Error Threshold", "3");
    setValue("MISC", "AlarmType", "2");
    setValue("SMTP", "Mail Server", "127.0.0.1");
    setValue("SMTP", "Mail Server Port", QString::number(sink.port()));
    setValue("SMTP", "Mail Alert To", "admin@example.org");
    ASSERT_NO_FATAL_FAILURE(startService());
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(radclient({"User-Name = alice", "User-Password = \"wrong\""}).reply, "Access-Reject");

    // The period ends a minute after the start; the mail follows at once.
    SmtpSink::Message got;
    ASSERT_TRUE(sink.message(1, &got, 120000)) << serviceLog().toStdString();
    const QString text = QString::fromUtf8(got.data);
    EXPECT_TRUE(text.contains(QStringLiteral("RADIUS attack alarm on ") + QSysInfo::machineHostName()))
        << text.toStdString();
    EXPECT_TRUE(text.contains("counted 4 errors in the last 1 minute(s)")) << text.toStdString();
    EXPECT_TRUE(text.contains("127.0.0.1  4")) << text.toStdString();
    EXPECT_EQ(got.envelope.value(1), "admin@example.org");
    EXPECT_EQ(serviceLog().count("Attack alarm: 4 errors"), 1) << serviceLog().toStdString();
    EXPECT_FALSE(sink.message(2, &got, 3000)) << "one alarm for the period";
}

// The alarm does not depend on the database's driver: one is enough for a test that waits a minute.
INSTANTIATE_TEST_SUITE_P(SQLite, AlarmService, ::testing::Values(TestDriver::SQLite),
                         [](const auto& info) { return testDriverName(info.param); });
