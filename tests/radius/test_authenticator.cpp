// The authentication logic in this process, on both drivers, where a test
// must set the time (expiry dates against the project's clock) or look at
// what the database layer says when it fails.
#include "Clock.h"
#include "RadiusAuthenticator.h"
#include "RadiusClients.h"
#include "RadiusLogWriter.h"
#include "RadiusPacket.h"
#include "RadiusSecurity.h"
#include "RadiusUserStore.h"
#include "RadiusValue.h"
#include "SchemaInstaller.h"
#include "ServiceLog.h"
#include "TestEnv.h"
#include "TokenChallenges.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
constexpr char Secret[] = "in-process-secret";
constexpr quint32 Nas = 0x7f000001;  // 127.0.0.1

// A counter shared by `SetUp`, the DSN names in the failure cases and `ask`'s source ports, so
// each database and each request is distinct.
int g_serial = 0;

// The "now" strings in the cases are UTC. The time zone is set after parsing, so the result does
// not depend on the machine's local zone.
qint64 epochMs(const char* isoUtc)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}
}  // namespace

class Authenticator : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        // Each test gets a database of its own, named from the serial and installed with the full
        // schema before use.
        dsn = TestEnv::makeDsn(GetParam(), QStringLiteral("AUTHN%1").arg(++g_serial));
        SchemaInstaller installer;
        ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
        RadiusSettings& s = shared.settings;
        s.nameDS = s.radiusDS = dsn;
        s.nameTable = QStringLiteral("LOGONAME");
        s.nameCol = QStringLiteral("LOGONNAME");
        s.welcomeMessage = QString();
        RadiusClient nas;
        nas.address = QStringLiteral("127.0.0.1");
        nas.name = QStringLiteral("nas");
        nas.secret = Secret;
        clients.setClients({nas});
        shared.clients = &clients;
        shared.challenges = &challenges;
        // Failures of the log writer land in `problems`, which the expiry test requires to stay
        // empty.
        writer = std::make_unique<RadiusLogWriter>(shared.settings, [this](const QString& p) { problems << p; });
        writer->start();
        shared.logWriter = writer.get();
        // Installed last, so every check made through `ask` sees the time set by the case.
        Clock::setInstance(&clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        // Guarded because an `ASSERT` in `SetUp` can return before `writer` is made.
        if (writer) writer->stop();
    }

    // A user with a password "pw" and further rows (attribute, value, required).
    void addUser(const QString& name, const QList<std::tuple<int, QString, int>>& rows)
    {
        TestEnv::exec(dsn, QStringLiteral("INSERT INTO LOGONAME (LOGONNAME) VALUES ('%1')").arg(name));
        // The password row always comes first, with `AttOrder` 0. The caller's rows follow in
        // order, and `AttOrder` counts up across them.
        QList<std::tuple<int, QString, int>> all{{2, QStringLiteral("pw"), 1}};
        all += rows;
        int order = 0;
        for (const auto& [att, value, required] : all)
            TestEnv::exec(dsn, QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                                              "VALUES ('%1', %2, '%3', %4, %5)")
                                   .arg(name)
                                   .arg(att)
                                   .arg(value)
                                   .arg(order++)
                                   .arg(required));
    }

    // The answer to a PAP request for the user, as the service would send it.
    std::optional<RadiusPacket> ask(const QByteArray& user, const QByteArray& password = "pw")
    {
        // Builds a PAP request and hides the password under `Secret` with a fixed 16-byte
        // authenticator. The request is signed with a Message-Authenticator.
        RadiusPacket p;
        p.code = RadiusPacket::AccessRequest;
        p.identifier = 7;
        p.authenticator = QByteArray("0123456789abcdef");
        p.add(RadiusPacket::UserName, user);
        p.add(RadiusPacket::UserPassword, RadiusSecurity::hidePassword(password, Secret, p.authenticator));
        // A batch of one is handed straight to `handleBatch` with no socket. The answer, if any,
        // comes back in the same datagram.
        std::vector<RadiusAuthenticator::Datagram> batch(1);
        batch[0].bytes = RadiusSecurity::signRequest(p, Secret, true);
        batch[0].address = Nas;
        batch[0].port = quint16(40000 + g_serial++);  // never the reply cache's
        RadiusAuthenticator a(shared);
        a.handleBatch(batch);
        // An empty answer means the request was dropped, which is reported as `nullopt`.
        if (batch[0].answer.isEmpty()) return std::nullopt;
        // The answer must be signed against the request's authenticator before its contents count.
        EXPECT_TRUE(RadiusSecurity::verifyResponse(batch[0].answer, p.authenticator, Secret));
        RadiusPacket::DecodeError e;
        return RadiusPacket::decode(batch[0].answer, RadiusPacket::MaxSize, &e);
    }

    QString dsn;
    RadiusShared shared;
    RadiusClients clients;
    TokenChallenges challenges;
    std::unique_ptr<RadiusLogWriter> writer;
    QStringList problems;
    ManualClock clock;
};

TEST_P(Authenticator, AnExpiryDateIsHeldAgainstTheClockAndCapsTheSession)
{
    // Ends 2030-01-01 00:00:00 UTC, written as the value entry dialog and as ISO text.
    addUser("dialog", {{21, "01/01/30 12:00:00 AM", 1}, {27, "600", 0}});
    // 2030-01-01 in ISO text, with attribute 27 absent, so any session timeout must come from the
    // expiry alone.
    addUser("iso", {{21, "2030-01-01 00:00:00", 1}});
    // A reply item (`required` is 0) with the expiry still rejects and caps like a check item, as
    // the "reply" case shows.
    addUser("reply", {{21, "2030-01-01 00:00:00", 0}});  // added by the users window as a reply item
    addUser("two", {{21, "2020-01-01", 1}, {21, "2030-01-01", 1}});  // alternatives: the later one counts
    addUser("garbled", {{21, "some day", 1}});
    // Worked numbers for "dialog": at 23:00 there are 3600 s left, more than its own 600, so 600
    // is sent. At 23:58:20 there are 100 s left, so 100 is sent. At 23:59:59, 1 s. At 00:00:00 the
    // account is rejected.
    const struct {
        const char* user;
        const char* now;
        int code;
        qint64 sessionTimeout;  // -1: none
        const char* error;      // the error-log row, when rejected
    } cases[] = {
        {"dialog", "2029-12-31T23:00:00", RadiusPacket::AccessAccept, 600, nullptr},
        {"dialog", "2029-12-31T23:58:20", RadiusPacket::AccessAccept, 100, nullptr},
        {"dialog", "2029-12-31T23:59:59", RadiusPacket::AccessAccept, 1, nullptr},
        {"iso", "2029-12-31T23:00:00", RadiusPacket::AccessAccept, 3600, nullptr},
        {"reply", "2029-12-31T23:00:00", RadiusPacket::AccessAccept, 3600, nullptr},
        {"two", "2029-12-31T23:00:00", RadiusPacket::AccessAccept, 3600, nullptr},
        {"dialog", "2030-01-01T00:00:00", RadiusPacket::AccessReject, -1,
         "Account expired on 2030-01-01 00:00:00 UTC"},
        {"iso", "2031-06-01T00:00:00", RadiusPacket::AccessReject, -1, "Account expired on 2030-01-01 00:00:00 UTC"},
        {"garbled", "2000-01-01T00:00:00", RadiusPacket::AccessReject, -1, "Expiration date \"some day\" cannot be read"},
    };
    // Each case moves the clock before `ask`, so the same users are checked at different times.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " at " + c.now);
        clock.setEpochMs(epochMs(c.now));
        const auto answer = ask(c.user);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_FALSE(answer->has(21)) << "an expiry never goes to the NAS";
        const QByteArray timeout = answer->value(RadiusPacket::SessionTimeout);
        // A missing Session-Timeout is shown as −1 so it can be compared with the case's
        // `sessionTimeout`.
        EXPECT_EQ(timeout.isEmpty() ? -1 : RadiusValue::decode("integer", timeout).toLongLong(), c.sessionTimeout);
    }
    // Stopping the writer before the queries lets the rows of the rejections reach the error
    // table.
    writer->stop();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    for (const auto& c : cases) {
        if (!c.error) continue;
        // The expected error text is put into SQL with its quotes doubled.
        EXPECT_EQ(TestEnv::scalar(dsn, QStringLiteral("SELECT COUNT(*) FROM ERRUSE2 WHERE UserName = '%1' AND ErrorID = %2 "
                                                      "AND ErrorStr = '%3'")
                                           .arg(c.user)
                                           .arg(int(RadiusAuthenticator::CheckItemFailed))
                                           .arg(QString::fromLatin1(c.error).replace("'", "''"))),
                  "1")
            << c.user << ": " << c.error;
    }
    // The error log's time is the clock's.
    EXPECT_EQ(TestEnv::scalar(dsn, "SELECT COUNT(*) FROM ERRUSE2 WHERE UserName = 'iso' AND RTime > '2031-05-30'"), "1");
}

TEST_P(Authenticator, DatabaseFailuresCarryTheDriversDiagnostic)
{
    const struct {
        const char* name;
        const char* setUp;  // a statement run before, or null
        bool badSource;
        bool users;  // the users' read; otherwise the NAS table's
        const char* driverText;  // in the message, whatever the letter case
    } cases[] = {
        {"no NAS table", "DROP TABLE NAS", false, false, "nas"},
        {"no attribute rows", "DROP TABLE ATTUSEDB", false, true, "attusedb"},
        {"no data source", nullptr, true, false, "data source name not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RadiusSettings s = shared.settings;
        // A fresh database per case, so dropping a table cannot touch the fixture's database or
        // another case.
        s.nameDS = s.radiusDS = TestEnv::makeDsn(GetParam(), QStringLiteral("AUTHN%1").arg(++g_serial));
        SchemaInstaller installer;
        ASSERT_TRUE(installer.installOnDataSource(s.radiusDS, QString(), QString()));
        if (c.setUp) TestEnv::exec(s.radiusDS, QString::fromLatin1(c.setUp));
        // Replaced after install, so the store is given a data source name that does not exist.
        if (c.badSource) s.nameDS = s.radiusDS = QStringLiteral("NoSuchSource");
        RadiusUserStore store(s);
        try {
            if (c.users) {
                std::vector<RadiusUserRecord> records;
                // Reading one user goes through the attribute table, which the "no attribute rows"
                // case has dropped.
                store.lookupMany({QStringLiteral("bob")}, &records);
            } else {
                store.loadClients();
            }
            // Reached only if neither read threw.
            ADD_FAILURE() << "no failure";
        } catch (const RadiusStoreError& e) {
            // "SQLSTATE text": five characters of state, then what the driver said.
            const QString m = e.message();
            // The driver's SQLSTATE of five digits or capitals, then a space, leads the message.
            EXPECT_TRUE(QRegularExpression("^[0-9A-Z]{5} ").match(m).hasMatch()) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromLatin1(c.driverText), Qt::CaseInsensitive)) << m.toStdString();
        }
    }
}

QRS_BOTH_DRIVERS(Authenticator);

TEST(ServiceLog, ALineStaysOneLineWithoutTerminalEscapes)
{
    const ServiceLog log(QStringLiteral("escapes"));
    QFile::remove(log.file());
    // A user-like string with a line break, an escape sequence, a bell and U+2028, all of which
    // would break or colour a log line if written raw.
    log.write(QStringLiteral("request from \"eve\n2026-01-01 forged\x1b]0;owned\x07\u2028x\""));
    QFile f(log.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Only the line's own terminator remains; each control character is written as `\x` and hex
    // digits.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("request from \"eve\\x0a2026-01-01 forged\\x1b]0;owned\\x07\\x2028x\"\n")))
        << text.toStdString();
}
