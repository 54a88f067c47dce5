// The accounting service as a NAS sees it, and the authentication service's
// refusal of a second session: radclient (and a small client of our own for
// exact retransmissions) against the services started through the service
// manager, on both drivers.
#include "AuthServiceFixture.h"
#include "RadiusPacket.h"
#include "RadiusSecurity.h"
#include "THstmt.h"
#include "TNewReg.h"
#include "TSessionQuery.h"

#include <QDate>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {
// The whole radclient output, streamed into failure messages.
std::string show(const RadclientResult& r) { return r.output.toStdString(); }

const QString Response = QStringLiteral("Accounting-Response");

// An empty user or session leaves its line out, as Accounting-Off needs. Extra lines come after
// the status, user and session lines.
QStringList acct(const QString& status, const QString& user, const QString& session, const QStringList& more = {})
{
    QStringList lines{QStringLiteral("Acct-Status-Type = %1").arg(status)};
    if (!user.isEmpty()) lines << QStringLiteral("User-Name = \"%1\"").arg(user);
    if (!session.isEmpty()) lines << QStringLiteral("Acct-Session-Id = \"%1\"").arg(session);
    return lines + more;
}

// Big-endian: shifts of 24, 16, 8 and 0 keep one byte each, so 125 becomes 00 00 00 7D.
QByteArray integer(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
}

// An Accounting-Request as a NAS signs it.
QByteArray acctRequest(const QByteArray& secret, quint8 identifier, quint32 status, const QByteArray& user,
                       const QByteArray& session, quint32 sessionTime, const QList<QByteArray>& proxyStates = {})
{
    // Only status 2 adds the session-time attribute 46. Proxy-State values come last, in the order
    // given, before the whole packet is signed with the secret.
    RadiusPacket p;
    p.code = RadiusPacket::AccountingRequest;
    p.identifier = identifier;
    p.add(40, integer(status));
    p.add(RadiusPacket::UserName, user);
    p.add(44, session);
    if (status == 2) p.add(46, integer(sessionTime));
    for (const QByteArray& s : proxyStates) p.add(RadiusPacket::ProxyState, s);
    return RadiusSecurity::signAccountingRequest(p, secret);
}
}  // namespace

class AcctService : public AuthServiceFixture {
protected:
    // One datagram to the accounting port from a fixed socket; the answer within waitMs.
    std::optional<QByteArray> send(QUdpSocket& s, const QByteArray& datagram, int waitMs = 2000)
    {
        // Sends from the caller's socket, so every copy of a request comes from the same source
        // port.
        s.writeDatagram(datagram, QHostAddress::LocalHost, quint16(acctPort));
        QElapsedTimer t;
        t.start();
        // Pending datagrams are checked before waiting, so an answer that is already queued
        // returns at once.
        while (t.elapsed() < waitMs)
            if (s.hasPendingDatagrams() || s.waitForReadyRead(50)) return s.receiveDatagram().data();
        return std::nullopt;
    }
    // The session ids the accounting window lists for a user on one day.
    QStringList windowSessions(const QString& user, const QDate& day)
    {
        TSessionQuery q;
        // The same day is both ends of the range, so a date two days back lists nothing for a
        // session stored today.
        const QString text = day.toString(QStringLiteral("MM/dd/yy"));
        EXPECT_TRUE(q.setParams(user, text, text));
        THstmt st;
        st.SetHdbc(conn.get());
        st.SetSQL(TSessionQuery::statement());
        EXPECT_TRUE(st.Prepare());
        // Each parameter that TSessionQuery binds is passed straight to this statement.
        q.bind([&](SQLUSMALLINT n, SQLSMALLINT c, void* data, SQLSMALLINT t) { return st.BindParamTyped(n, c, data, t); });
        EXPECT_TRUE(st.Execute());
        QStringList ids;
        while (st.FetchNext()) ids << st.ColString(2);
        return ids;
    }
    RadclientResult login(const QString& user, const QString& password)
    {
        // Sent to the authentication port with the fixture's default secret.
        return radclient({QStringLiteral("User-Name = \"%1\"").arg(user), QStringLiteral("User-Password = \"%1\"").arg(password)});
    }
};

TEST_P(AcctService, StartThenStopRecordsOneSessionWithTheStopsAttributes)
{
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    const RadclientResult start = radclient(acct("Start", "alice", "s-1", {"NAS-Port = 7"}), Secret, "acct");
    ASSERT_EQ(start.reply, Response) << show(start);
    // A Start opens exactly one ACCTOPEN row and closes nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN WHERE LogonName = 'alice'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), "0");

    const RadclientResult interim =
        radclient(acct("Interim-Update", "alice", "s-1", {"Acct-Session-Time = 30"}), Secret, "acct");
    ASSERT_EQ(interim.reply, Response) << show(interim);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), "0") << "an update closes nothing";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), "1");

    // The Stop moves the session from ACCTOPEN to SSTIME; its session time, 125, comes from this
    // packet and not from the earlier interim update.
    const RadclientResult stop = radclient(acct("Stop", "alice", "s-1",
                                                {"NAS-Port = 7", "Acct-Session-Time = 125", "Acct-Input-Octets = 4096",
                                                 "Acct-Terminate-Cause = User-Request"}),
                                           Secret, "acct");
    ASSERT_EQ(stop.reply, Response) << show(stop);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), "1");
    EXPECT_EQ(scalar("SELECT LogonName FROM SSTIME"), "alice");
    EXPECT_EQ(scalar("SELECT SessionID FROM SSTIME"), "s-1");
    EXPECT_EQ(scalar("SELECT SessionTime FROM SSTIME"), "125");
    // Listed by the accounting window's own query for today.
    EXPECT_EQ(windowSessions("alice", QDate::currentDate()), QStringList{"s-1"});
    EXPECT_EQ(windowSessions("alice", QDate::currentDate().addDays(-2)), QStringList{});

    // One row per attribute the dictionary names, numbered, ATTID from the dictionary.
    struct Expect {
        const char* attId;
        const char* value;
    };
    // Seven rows. Attribute 40 holds 2 for Stop, and the terminate cause is stored as its number,
    // "1".
    const Expect rows[] = {{"40", "2"}, {"1", "alice"}, {"44", "s-1"}, {"5", "7"}, {"46", "125"}, {"42", "4096"},
                           {"149", "1"}};
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACLOSEDB WHERE LOGONNAME = 'alice' AND SessionID = 's-1'"),
              QString::number(std::size(rows)));
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.attId);
        EXPECT_EQ(scalar(QStringLiteral("SELECT ATTValue FROM ACLOSEDB WHERE ATTID = %1").arg(e.attId)), e.value);
    }
    // "1,7" shows that the numbering starts at 1 and runs without gaps across all seven rows.
    EXPECT_EQ(scalar("SELECT MIN(ATTCount) || ',' || MAX(ATTCount) FROM ACLOSEDB"),
              QStringLiteral("1,%1").arg(std::size(rows)));
}

TEST_P(AcctService, AStopsVendorAttributesAreStoredAsTheDictionaryNamesThem)
{
    const struct {
        int vendor;
        const char* layout;
    } vendors[] = {{9, "1,1"}, {4846, "2,1"}, {429, "4,0"}, {24757, "1,1,c"}};
    // Each vendor's format string goes both into the VENDOR table and to VendorLayout::parse
    // below, so the sender and the service split values the same way.
    for (const auto& v : vendors)
        sql("INSERT INTO VENDOR (VendorID, VendorName, VendorFormat) VALUES (?, ?, ?)",
            {v.vendor, QStringLiteral("vendor %1").arg(v.vendor), QString(v.layout)});
    const QString longValue(250, QLatin1Char('w'));  // two fragments in the continuation layout
    const struct {
        int attId;  // 0: not in the dictionary
        int vendor;
        int number;
        const char* type;
        QByteArray wire;
        QString stored;
    } attributes[] = {
        {700, 9, 1, "string", "shell:priv-lvl=15", "shell:priv-lvl=15"},
        {701, 4846, 262, "string", "circuit-a", "circuit-a"},
        {702, 429, 0xE8, "integer", integer(42), "42"},
        {703, 24757, 3, "string", longValue.toLatin1(), longValue},
        {0, 9, 77, "string", "not named", ""},
    };
    // Entries with attId 0 get no ATTDB row, which leaves vendor 9's number 77 unnamed.
    for (const auto& a : attributes)
        if (a.attId)
            sql("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (?, ?, ?, ?, ?)",
                {a.attId, a.number, QStringLiteral("V%1").arg(a.attId), QString(a.type), a.vendor});
    ASSERT_NO_FATAL_FAILURE(startAccounting());

    RadiusPacket p;
    p.code = RadiusPacket::AccountingRequest;
    p.identifier = 5;
    p.add(40, integer(2));
    p.add(RadiusPacket::UserName, "dave");
    p.add(44, "s-v");
    for (const auto& a : attributes) {
        QString why;
        // The dereference relies on every attribute's vendor being in the vendors table, which
        // each entry here is.
        const auto layout = VendorLayout::parse(
            std::find_if(std::begin(vendors), std::end(vendors), [&](const auto& v) { return v.vendor == a.vendor; })->layout);
        // One value may become several attributes; each is added as a separate Vendor-Specific
        // attribute, and why explains an empty result.
        const QList<QByteArray> vsas = RadiusPacket::vendorSpecific(quint32(a.vendor), *layout, a.number, a.wire, &why);
        ASSERT_FALSE(vsas.isEmpty()) << why.toStdString();
        for (const QByteArray& v : vsas) p.add(RadiusPacket::VendorSpecific, v);
    }
    // A vendor the dictionary does not know: kept whole as Vendor-Specific.
    const QByteArray unknownVendor = integer(31337) + QByteArray("\x01\x05" "abc", 5);
    p.add(RadiusPacket::VendorSpecific, unknownVendor);
    QUdpSocket nas;
    ASSERT_TRUE(nas.bind(QHostAddress::LocalHost, 0));
    // The answer only has to arrive; the rows are read afterwards.
    ASSERT_TRUE(send(nas, RadiusSecurity::signAccountingRequest(p, Secret)));

    // In the packet's order after the three standard attributes; the fragments joined.
    QStringList expected{"1:40", "2:1", "3:44"};
    int count = 3;
    for (const auto& a : attributes) {
        if (!a.attId) continue;
        expected << QStringLiteral("%1:%2").arg(++count).arg(a.attId);
        SCOPED_TRACE(a.attId);
        EXPECT_EQ(scalar(QStringLiteral("SELECT ATTValue FROM ACLOSEDB WHERE ATTID = %1").arg(a.attId)), a.stored);
    }
    expected << QStringLiteral("%1:26").arg(++count);
    QStringList stored;
    THstmt st;
    st.SetHdbc(conn.get());
    // Ordered by count, so the list also checks the sequence in which rows were stored.
    ASSERT_TRUE(st.ExecSQL("SELECT ATTCount, ATTID FROM ACLOSEDB WHERE LOGONNAME = 'dave' ORDER BY ATTCount"));
    while (st.FetchNext()) stored << st.ColString(1) + ":" + st.ColString(2);
    EXPECT_EQ(stored, expected);
}

TEST_P(AcctService, ARetransmissionIsAnsweredAgainAndStoredOnce)
{
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    QUdpSocket nas;
    ASSERT_TRUE(nas.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(send(nas, acctRequest(Secret, 1, 1, "bob", "s-2", 0)));
    const QByteArray stop = acctRequest(Secret, 2, 2, "bob", "s-2", 60);
    // The same bytes are sent twice from the same socket.
    const auto first = send(nas, stop);
    const auto again = send(nas, stop);
    ASSERT_TRUE(first && again);
    // Identical answers, and a response authenticator that verifies against the request's
    // authenticator, bytes 4 to 19.
    EXPECT_EQ(*first, *again);
    EXPECT_TRUE(RadiusSecurity::verifyResponse(*first, stop.mid(4, 16), Secret));
    // The NAS tries again with a new identifier (its Acct-Delay-Time grew): still one session.
    ASSERT_TRUE(send(nas, acctRequest(Secret, 3, 2, "bob", "s-2", 60)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), "1");
    // Four rows for the one stored Stop: status, user, session and session time.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACLOSEDB"), "4");
}

TEST_P(AcctService, RequestsArrivingTogetherAreEachStoredOnce)
{
    // Sent without waiting, so the service takes them in batches: a Start or
    // Stop sent again with a new identifier may share a batch with its first copy.
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    QUdpSocket nas;
    ASSERT_TRUE(nas.bind(QHostAddress::LocalHost, 0));
    // The first 8 of the 24 sessions are sent twice with a different identifier, giving 32
    // datagrams per burst.
    constexpr int Sessions = 24, Resent = 8;
    const auto burst = [&](const QList<QByteArray>& datagrams) {
        // All datagrams are written before any is read; answers are drained until 32 arrive or 10
        // s pass.
        for (const QByteArray& d : datagrams) nas.writeDatagram(d, QHostAddress::LocalHost, quint16(acctPort));
        int answers = 0;
        QElapsedTimer t;
        t.start();
        while (answers < datagrams.size() && t.elapsed() < 10000)
            while (nas.hasPendingDatagrams() || nas.waitForReadyRead(50)) {
                nas.receiveDatagram();
                ++answers;
            }
        return answers;
    };
    QList<QByteArray> starts, stops;
    for (int i = 0; i < Sessions; ++i) {
        const QByteArray user = "u" + QByteArray::number(i), session = "b-" + QByteArray::number(i);
        starts << acctRequest(Secret, quint8(i), 1, user, session, 0);
        // Identifiers stay distinct within a burst: 0–23 and 50–57 for Starts, 100–123 and 200–207
        // for Stops.
        if (i < Resent) starts << acctRequest(Secret, quint8(50 + i), 1, user, session, 0);
        stops << acctRequest(Secret, quint8(100 + i), 2, user, session, 30);
        if (i < Resent) stops << acctRequest(Secret, quint8(200 + i), 2, user, session, 30);
    }
    ASSERT_EQ(burst(starts), Sessions + Resent);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), QString::number(Sessions));
    ASSERT_EQ(burst(stops), Sessions + Resent);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), QString::number(Sessions));
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT SessionID) FROM SSTIME"), QString::number(Sessions));
    // 24 × 4 = 96 rows, so no duplicate Stop added rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACLOSEDB"), QString::number(Sessions * 4));
    // Count 4 is the session-time row, which holds 30 for every session.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACLOSEDB WHERE ATTCount = 4 AND ATTID = 46 AND ATTValue = '30'"),
              QString::number(Sessions));
    // Not by a failed batch tried again request by request.
    EXPECT_FALSE(accountingLog().contains("cannot record")) << accountingLog().toStdString();
}

TEST_P(AcctService, ProxyStateIsCopiedInOrderAndAStopWithoutStartIsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    QUdpSocket nas;
    ASSERT_TRUE(nas.bind(QHostAddress::LocalHost, 0));
    // A Stop with no earlier Start, carrying two Proxy-State values.
    const QByteArray stop = acctRequest(Secret, 9, 2, "carol", "s-3", 42, {"first", "second"});
    const auto answer = send(nas, stop);
    ASSERT_TRUE(answer);
    RadiusPacket::DecodeError e;
    const auto p = RadiusPacket::decode(*answer, RadiusPacket::MaxSize, &e);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->code, RadiusPacket::AccountingResponse);
    // The answer echoes identifier 9, and its only two attributes are the Proxy-State values in
    // the order sent.
    EXPECT_EQ(p->identifier, 9);
    ASSERT_EQ(p->attributes.size(), 2);
    EXPECT_EQ(p->attributes[0].value, "first");
    EXPECT_EQ(p->attributes[1].value, "second");
    EXPECT_EQ(scalar("SELECT SessionTime FROM SSTIME WHERE LogonName = 'carol'"), "42");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACLOSEDB WHERE ATTID = 33"), "0") << "Proxy-State is no session attribute";
}

TEST_P(AcctService, AWrongSecretIsDroppedAndLogged)
{
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    // SilenceWait keeps the wait short where no answer is expected.
    const RadclientResult r = radclient(acct("Start", "dave", "s-4"), "not-the-secret", "acct", SilenceWait);
    EXPECT_EQ(r.reply, "") << show(r);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), "0");
    EXPECT_TRUE(accountingLog().contains("wrong Request Authenticator")) << accountingLog().toStdString();
}

TEST_P(AcctService, AccountingOffClosesTheNasOpenSessions)
{
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    for (const char* user : {"erin", "frank"})
        ASSERT_EQ(radclient(acct("Start", user, QStringLiteral("s-%1").arg(user)), Secret, "acct").reply, Response);
    // Another NAS's session stays open.
    sql("INSERT INTO ACCTOPEN (NASIPAddress, SessionID, LogonName, StartedAt) VALUES ('10.0.0.9', 'x', 'gina', 1)");
    // No user or session; the NAS-IP-Address selects which open sessions are closed.
    const RadclientResult off = radclient(acct("Accounting-Off", "", "", {"NAS-IP-Address = 127.0.0.1"}), Secret, "acct");
    ASSERT_EQ(off.reply, Response) << show(off);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN WHERE NASIPAddress = '127.0.0.1'"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN"), "1");
    // Both of this NAS's sessions are moved to SSTIME rather than only deleted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME WHERE LogonName IN ('erin', 'frank')"), "2");
}

TEST_P(AcctService, ASecondLoginIsRefusedWhileASessionIsOpen)
{
    addUser("hank", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    EXPECT_EQ(login("hank", "pw").reply, "Access-Accept");
    ASSERT_EQ(radclient(acct("Start", "hank", "s-5"), Secret, "acct").reply, Response);

    const RadclientResult second = login("hank", "pw");
    EXPECT_EQ(second.reply, "Access-Reject") << show(second);
    // The reject carries a Reply-Message that mentions the session.
    EXPECT_TRUE(second.attribute("Reply-Message").contains("session")) << show(second);
    ASSERT_EQ(radclient(acct("Stop", "hank", "s-5", {"Acct-Session-Time = 5"}), Secret, "acct").reply, Response);
    EXPECT_EQ(login("hank", "pw").reply, "Access-Accept");
    ASSERT_NO_FATAL_FAILURE(stopService());
    // One ERRUSE2 row with ErrorID 16 for hank, matching the single refused login.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 16 AND UserName = 'hank'"), "1");
}

TEST_P(AcctService, WithMultiSessionDetectOffASecondLoginIsAccepted)
{
    // Written before startService, so the service reads it at start. The open session below is
    // inserted directly, without the accounting service.
    setValue("MISC", "Multi Session Detect", "0");
    addUser("ivy", {{2, "pw", 1}});
    sql("INSERT INTO ACCTOPEN (NASIPAddress, SessionID, LogonName, StartedAt) VALUES ('127.0.0.1', 'y', 'ivy', 1)");
    ASSERT_NO_FATAL_FAILURE(startService());
    EXPECT_EQ(login("ivy", "pw").reply, "Access-Accept");
}

TEST_P(AcctService, DebugRunPrintsTheRequestsAndAnswers)
{
    ASSERT_NO_FATAL_FAILURE(startDebugRun(QStringLiteral("acctsvc")));
    // The user name carries an escape sequence, and the debug output must not contain it raw.
    EXPECT_EQ(radclient(acct("Start", "jo\x1b[2J", "s-6"), Secret, "acct").reply, Response);
    const QString out = endDebugRun();
    EXPECT_TRUE(out.contains("Accounting-Request")) << out.toStdString();
    EXPECT_TRUE(out.contains("Accounting-Response")) << out.toStdString();
    EXPECT_FALSE(out.contains("\x1b[2J")) << "text from a packet reaches the terminal escaped";
}

QRS_BOTH_DRIVERS(AcctService);

// A Stop the database refuses only at commit (a deferred constraint) is not
// answered and leaves the session open; the service log says why in the
// driver's own words.
class AcctCommitRefused : public AcctService {
protected:
    // SQLite checks foreign keys only when its driver is told to.
    QMap<QString, QString> dsnOptions() const override
    {
        // Only SQLite gets the FKSupport key; PostgreSQL needs no extra option.
        return GetParam() == TestDriver::SQLite ? QMap<QString, QString>{{"FKSupport", "1"}} : QMap<QString, QString>{};
    }
};

TEST_P(AcctCommitRefused, TheServiceLogCarriesTheDriversText)
{
    QString driverText;
    if (GetParam() == TestDriver::PostgreSQL) {
        // A deferred constraint trigger runs at commit and raises the exception whose text the log
        // must carry.
        sql("CREATE FUNCTION qrs_closed() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION 'sessions are closed today'; END $$");
        sql("CREATE CONSTRAINT TRIGGER qrs_closed AFTER INSERT ON SSTIME DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW EXECUTE FUNCTION qrs_closed()");
        driverText = "sessions are closed today";
    } else {
        sql("CREATE TABLE QRSP (ID INTEGER PRIMARY KEY)");
        // Row 99 refers to an empty QRSP, so the deferred foreign key fails only when the
        // transaction commits.
        sql("CREATE TABLE QRSK (REF INTEGER REFERENCES QRSP (ID) DEFERRABLE INITIALLY DEFERRED)");
        sql("CREATE TRIGGER qrs_closed AFTER INSERT ON SSTIME BEGIN INSERT INTO QRSK VALUES (99); END");
        driverText = "FOREIGN KEY constraint failed";
    }
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    ASSERT_EQ(radclient(acct("Start", "lena", "s-8"), Secret, "acct").reply, Response);
    // SilenceWait, since the refused Stop gets no answer.
    const RadclientResult stop = radclient(acct("Stop", "lena", "s-8", {"Acct-Session-Time = 5"}), Secret, "acct",
                                           SilenceWait);
    EXPECT_EQ(stop.reply, "") << show(stop);
    // The session stays open and SSTIME stays empty, so nothing of the Stop was kept.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCTOPEN WHERE LogonName = 'lena'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME"), "0");
    const QString log = accountingLog();
    EXPECT_TRUE(log.contains("cannot record accounting in data source")) << log.toStdString();
    EXPECT_TRUE(log.contains(driverText, Qt::CaseInsensitive)) << log.toStdString();
}

QRS_BOTH_DRIVERS(AcctCommitRefused);

// A second machine: its own instance directory (registry, logs) and ports,
// the same PostgreSQL database; its services run as the console's debug start runs them.
class SharedDatabase : public AcctService {
protected:
    void TearDown() override
    {
        // The other machine's processes are ended before the base TearDown stops this machine's
        // services.
        for (auto& p : runs) {
            p->terminate();
            p->waitForFinished(20000);
        }
        AcctService::TearDown();
    }
    // A registry value of the other machine.
    void setOther(ConfigFamily family, const char* section, const char* ident, const QString& value)
    {
        // Points QRS_INSTANCE_DIR at the other directory only while reg exists; the inner braces
        // destroy it before the old value is put back.
        const QByteArray before = qgetenv("QRS_INSTANCE_DIR");
        qputenv("QRS_INSTANCE_DIR", other.path().toUtf8());
        {
            TNewReg reg(family);
            reg.WriteString(QString::fromLatin1(section), QString::fromLatin1(ident), value);
        }
        qputenv("QRS_INSTANCE_DIR", before);
    }
    void startOther(const QString& program)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Only the child's environment names the other directory; runs keeps the process for
        // TearDown.
        e.insert(QStringLiteral("QRS_INSTANCE_DIR"), other.path());
        const QString out = startDebugProcess(*p, program, e);
        ASSERT_TRUE(out.contains("running in debug mode")) << out.toStdString();
        runs.push_back(std::move(p));
    }
    // radclient against the other machine's services.
    RadclientResult onOther(const QStringList& attributes, const QString& command)
    {
        // radclient reads port and acctPort, so both are swapped for one call and then restored.
        const int ownAuth = port, ownAcct = acctPort;
        port = otherPort;
        acctPort = otherAcctPort;
        const RadclientResult r = radclient(attributes, Secret, command);
        port = ownAuth;
        acctPort = ownAcct;
        return r;
    }
    QTemporaryDir other;
    int otherPort = 0, otherAcctPort = 0;
    std::vector<std::unique_ptr<QProcess>> runs;
};

TEST_P(SharedDatabase, ASessionOpenedThroughOneServerIsSeenByTheOther)
{
    addUser("kim", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_NO_FATAL_FAILURE(startAccounting());
    otherPort = SvcMgrHarness::freeUdpPort();
    otherAcctPort = SvcMgrHarness::freeUdpPort();
    ASSERT_NE(otherPort, otherAcctPort);
    const auto auth = ConfigFamily::AuthService;
    // Same DSN and encryption password, so the other machine reads the same rows and can decrypt
    // the stored passwords.
    for (const char* ds : {"NameDS", "RADIUSDS"}) setOther(auth, "ODBC", ds, dsn);
    setOther(auth, "Security", "Password", QString::fromLatin1(EncryptionPassword));
    // Ports of its own, so both machines can listen on loopback at the same time.
    setOther(auth, "UDP", "UDPPort", QString::number(otherPort));
    setOther(ConfigFamily::AcctService, "UDP", "UDPPort", QString::number(otherAcctPort));
    ASSERT_NO_FATAL_FAILURE(startOther(QStringLiteral("authsvc")));
    ASSERT_NO_FATAL_FAILURE(startOther(QStringLiteral("acctsvc")));

    ASSERT_EQ(radclient(acct("Start", "kim", "s-7"), Secret, "acct").reply, Response);
    // The Start went through this machine, yet both machines refuse kim while the session is open.
    EXPECT_EQ(onOther({"User-Name = \"kim\"", "User-Password = \"pw\""}, "auth").reply, "Access-Reject");
    EXPECT_EQ(login("kim", "pw").reply, "Access-Reject");
    // Closed through the other machine's accounting; both sides see it closed.
    ASSERT_EQ(onOther(acct("Stop", "kim", "s-7", {"Acct-Session-Time = 9"}), "acct").reply, Response);
    EXPECT_EQ(login("kim", "pw").reply, "Access-Accept");
    EXPECT_EQ(onOther({"User-Name = \"kim\"", "User-Password = \"pw\""}, "auth").reply, "Access-Accept");
    // The same Stop to this machine's accounting (a NAS's failover) stores nothing twice.
    ASSERT_EQ(radclient(acct("Stop", "kim", "s-7", {"Acct-Session-Time = 9"}), Secret, "acct").reply, Response);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SSTIME WHERE LogonName = 'kim'"), "1");
}

// Instantiated for PostgreSQL only; the test name comes from testDriverName.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, SharedDatabase, ::testing::Values(TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
