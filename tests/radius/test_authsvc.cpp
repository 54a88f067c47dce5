// The authentication service as a NAS sees it: radclient (and a small client
// of our own for what radclient cannot send) against the service started
// through the service manager, on both drivers.
#include "AuthServiceFixture.h"
#include "RadiusLogThrottle.h"
#include "RadiusPacket.h"
#include "RadiusSecurity.h"
#include "TDescrypt.h"
#include "PauseSkippingClock.h"
#include "TTokenDialogue.h"
#include "T_QCCom32.h"
#include "TokenSim.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {
// `radclient`'s full output, printed when an expectation fails.
std::string show(const RadclientResult& r) { return r.output.toStdString(); }

// A PAP Access-Request as a NAS builds it.
struct Sent {
    QByteArray wire;
    QByteArray authenticator;
};
// `identifier` −1 picks a random identifier. The 16-byte authenticator is filled from four random
// 32-bit words.
Sent papRequest(const QByteArray& user, const QByteArray& password, const QByteArray& secret, bool messageAuthenticator,
               const QByteArray& state = QByteArray(), int identifier = -1)
{
    RadiusPacket p;
    p.code = RadiusPacket::AccessRequest;
    p.identifier = quint8(identifier >= 0 ? identifier : int(QRandomGenerator::global()->bounded(256)));
    p.authenticator.resize(16);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(p.authenticator.data()), 4);
    p.add(RadiusPacket::UserName, user);
    p.add(RadiusPacket::UserPassword, RadiusSecurity::hidePassword(password, secret, p.authenticator));
    // State is added only when it is given, as when answering a token challenge.
    if (!state.isEmpty()) p.add(RadiusPacket::State, state);
    // The authenticator is returned with the wire bytes so the test can verify the answer's
    // signature.
    return {RadiusSecurity::signRequest(p, secret, messageAuthenticator), p.authenticator};
}

// The first byte of the answer is its RADIUS code; 0 stands for no answer or an empty one.
int code(const std::optional<QByteArray>& answer) { return answer && !answer->isEmpty() ? quint8(answer->at(0)) : 0; }

// A request sent from an address, with or without a Message-Authenticator
// (corrupt: a wrong one), and whether it is to be answered.
struct SignedFrom {
    const char* name;
    QHostAddress from;
    bool messageAuthenticator;
    bool corrupt;
    bool answered;
};
QByteArray corrupted(QByteArray wire)
{
    // Flips the lowest bit of the last byte. The cases use this only on requests with a
    // Message-Authenticator and expect them to go unanswered.
    wire[wire.size() - 1] = char(wire.at(wire.size() - 1) ^ 1);
    return wire;
}

// A group 300 ("Staff") with a session timeout for its members.
constexpr int StaffGroup = 300;
}  // namespace

class AuthService : public AuthServiceFixture {
protected:
    // Every datagram sent at once from one socket, so the service finds them
    // waiting together; the answers by identifier, in their order.
    std::map<int, QList<QByteArray>> burst(const std::vector<QByteArray>& datagrams)
    {
        QUdpSocket s;
        EXPECT_TRUE(s.bind(QHostAddress::LocalHost, 0));
        for (const QByteArray& d : datagrams) s.writeDatagram(d, QHostAddress::LocalHost, quint16(port));
        std::map<int, QList<QByteArray>> answers;
        size_t received = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000 && received < datagrams.size()) {
            if (!s.hasPendingDatagrams() && !s.waitForReadyRead(50)) continue;
            const QByteArray a = s.receiveDatagram().data();
            // A datagram too short to carry an identifier is ignored and not counted.
            if (a.size() < 2) continue;
            answers[quint8(a[1])] << a;
            ++received;
        }
        return answers;
    }

    // Sends every datagram from one socket with at most a few waiting for
    // their answer, as a busy NAS does; the number answered.
    int flood(const std::vector<QByteArray>& datagrams)
    {
        // At most 32 requests are outstanding at once. Every answer frees one slot, whichever
        // request it answers.
        constexpr int Window = 32;
        QUdpSocket s;
        EXPECT_TRUE(s.bind(QHostAddress::LocalHost, 0));
        size_t sent = 0;
        int answered = 0, waiting = 0;
        QElapsedTimer quiet;
        quiet.start();
        // The loop ends when all requests are sent and answered, or after 3 s without any answer.
        while ((sent < datagrams.size() || waiting > 0) && quiet.elapsed() < 3000) {
            while (sent < datagrams.size() && waiting < Window) {
                s.writeDatagram(datagrams[sent++], QHostAddress::LocalHost, quint16(port));
                ++waiting;
            }
            if (!s.hasPendingDatagrams() && !s.waitForReadyRead(50)) continue;
            s.receiveDatagram();
            ++answered;
            --waiting;
            quiet.restart();
        }
        return answered;
    }

    // Group 300 as an attribute definition of its own. A user row `{StaffGroup, "1", 1}` makes the
    // user a member and gives them the group's Session-Timeout of 3600 and its Filter-Id.
    void addStaffGroup()
    {
        sql("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (?, ?)", {StaffGroup, QString("Staff")});
        sql("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (?, ?, ?, ?, ?)",
            {StaffGroup, StaffGroup + 1000, QString("Staff"), QString("integer"), 1609});
        sql("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (?, ?, ?, ?, ?)",
            {StaffGroup, 27, QString("3600"), 0, 0});
        sql("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (?, ?, ?, ?, ?)",
            {StaffGroup, 11, QString("group-filter"), 0, 0});
    }
    // A vendor attribute: vendor 9, type 1, string.
    void addVendorAttribute()
    {
        // Vendor 9 with no format, so its attribute number 1 is sent in the default layout.
        sql("INSERT INTO VENDOR (VendorID, VendorName) VALUES (?, ?)", {9, QString("Cisco")});
        sql("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (?, ?, ?, ?, ?)",
            {500, 1, QString("CISCO-AVPAIR"), QString("string"), 9});
    }
};

TEST_P(AuthService, PasswordsAndRepliesComeFromTheDatabase)
{
    addStaffGroup();
    addVendorAttribute();
    // Alice has her own Filter-Id as well as the group's. The test expects hers in the answer, and
    // the group's Session-Timeout still comes through.
    addUser("alice", {{2, "wonder land", 1},
                      {6, "2", 0},                 // Service-Type Framed-User
                      {8, "10.9.8.7", 0},          // Framed-IP-Address
                      {11, "own-filter", 0},       // her own Filter-Id stands instead of the group's
                      {500, "shell:priv-lvl=15", 0},
                      {StaffGroup, "1", 1}});
    // A CHAP password row (attribute 3). The cases show it also answers PAP, and that Alice's PAP
    // password answers CHAP.
    addUser("chap", {{3, "chap-secret", 1}});
    addUser("twopw", {{2, "first", 1}, {2, "second", 1}});
    addUser("nopw", {{6, "2", 0}});
    addUser("emptypw", {{2, "", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());

    RadclientResult r = radclient({"User-Name = alice", "User-Password = \"wonder land\""});
    ASSERT_EQ(r.reply, "Access-Accept") << show(r);
    EXPECT_EQ(r.attribute("Service-Type"), "Framed-User") << show(r);
    EXPECT_EQ(r.attribute("Framed-IP-Address"), "10.9.8.7") << show(r);
    EXPECT_EQ(r.attribute("Session-Timeout"), "3600") << show(r);
    EXPECT_EQ(r.attribute("Filter-Id"), "own-filter") << show(r);
    EXPECT_EQ(r.attribute("Cisco-AVPair"), "shell:priv-lvl=15") << show(r);
    EXPECT_EQ(r.attribute("Reply-Message"), AuthServiceFixture::Welcome) << show(r);
    // The answer carries a Message-Authenticator, as `radclient` added one to the request.
    EXPECT_FALSE(r.attribute("Message-Authenticator").isEmpty()) << show(r);

    // An empty password is refused both for a user without a password row and for one whose stored
    // password is empty, and a request with no password at all is refused.
    const struct {
        QStringList request;
        const char* reply;
    } cases[] = {
        {{"User-Name = alice", "User-Password = \"wonder lan\""}, "Access-Reject"},
        {{"User-Name = nobody", "User-Password = x"}, "Access-Reject"},
        {{"User-Name = chap", "CHAP-Password = \"chap-secret\""}, "Access-Accept"},
        {{"User-Name = chap", "CHAP-Password = \"chap-secreT\""}, "Access-Reject"},
        {{"User-Name = chap", "User-Password = \"chap-secret\""}, "Access-Accept"},
        {{"User-Name = alice", "CHAP-Password = \"wonder land\""}, "Access-Accept"},
        {{"User-Name = twopw", "User-Password = first"}, "Access-Accept"},
        {{"User-Name = twopw", "User-Password = second"}, "Access-Accept"},
        {{"User-Name = nopw", "User-Password = \"\""}, "Access-Reject"},
        {{"User-Name = emptypw", "User-Password = \"\""}, "Access-Reject"},
        {{"User-Name = alice"}, "Access-Reject"},
    };
    for (const auto& c : cases) {
        r = radclient(c.request);
        EXPECT_EQ(r.reply, c.reply) << c.request.join(", ").toStdString() << "\n" << show(r);
    }
    // A long password in several blocks of hiding (120 characters: the stored
    // form of a longer one would not fit the 255-character value column).
    const QString longPw(120, QLatin1Char('L'));
    addUser("longpw", {{2, longPw, 1}});
    r = radclient({"User-Name = longpw", "User-Password = \"" + longPw + "\""});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);
}

// Vendors whose dictionaries declare another layout of their attributes, as
// radclient's own dictionaries read them; an attribute no layout can carry is
// said in the error log and the rest is sent.
TEST_P(AuthService, VendorAttributesAreSentInTheirVendorsLayout)
{
    const struct {
        int vendor;
        const char* name;
        const char* layout;
    } vendors[] = {{4846, "Lucent", "2,1"}, {429, "USR", "4,0"}, {8164, "Starent", "2,2"},
                   {24757, "WiMAX", "1,1,c"}, {9, "Cisco", "1,1"}};
    // Each vendor gets a layout string that names its attribute type and length field sizes.
    for (const auto& v : vendors)
        sql("INSERT INTO VENDOR (VendorID, VendorName, VendorFormat) VALUES (?, ?, ?)",
            {v.vendor, QString(v.name), QString(v.layout)});
    const QString hotline(250, QLatin1Char('h'));  // two WiMAX fragments
    const struct {
        int attId;
        int vendor;
        int number;
        const char* name;  // as radclient names it
        QString value;
    } attributes[] = {
        {600, 4846, 262, "Lucent-ATM-Circuit-Name", "circuit-a"},
        {601, 4846, 6, "Lucent-PPP-Circuit-Name", "ppp-b"},
        {602, 429, 0xE8, "USR-Last-Number-Dialed-In-DNIS", "5551234"},
        {603, 8164, 2, "SN-VPN-Name", "vpn-c"},
        {604, 24757, 24, "WiMAX-Hotline-Indicator", hotline},
        {605, 9, 300, nullptr, "no room for this number"},
    };
    // The password first; then each vendor attribute as a reply row (`required` 0).
    QList<Row> rows{{2, "pw", 1}};
    for (const auto& a : attributes) {
        sql("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (?, ?, ?, ?, ?)",
            {a.attId, a.number, QString(a.name ? a.name : "Too-Big"), QString("string"), a.vendor});
        rows << Row{a.attId, a.value, 0};
    }
    addUser("vendors", rows);
    addUser("lucent-check", {{2, "pw", 1}, {600, "circuit-z", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());

    RadclientResult r = radclient({"User-Name = vendors", "User-Password = pw"});
    ASSERT_EQ(r.reply, "Access-Accept") << show(r);
    // The attribute without a name is skipped here; its fate is checked in the error log below.
    for (const auto& a : attributes) {
        if (a.name) {
            EXPECT_EQ(r.attribute(a.name), a.value) << a.name << "\n" << show(r);
        }
    }
    // A check item of a vendor with another layout is read in that layout.
    EXPECT_EQ(radclient({"User-Name = lucent-check", "User-Password = pw", "Lucent-ATM-Circuit-Name = circuit-z"}).reply,
              "Access-Accept");
    EXPECT_EQ(radclient({"User-Name = lucent-check", "User-Password = pw", "Lucent-ATM-Circuit-Name = circuit-y"}).reply,
              "Access-Reject");
    ASSERT_NO_FATAL_FAILURE(stopService());
    // Number 300 needs more than the one byte that format `1,1` gives the type. The attribute is
    // named in an error row of type 14 and the rest of the answer is still sent.
    EXPECT_EQ(scalar("SELECT ErrorStr FROM ERRUSE2 WHERE ErrorID = 14 AND UserName = 'vendors'"),
              "Reply attribute 605 (vendor 9, number 300) not sent: number 300 does not fit the 1-byte type field "
              "of format 1,1");
}

TEST_P(AuthService, DatabaseChangesWhileRunningCountAtTheNextRequest)
{
    addUser("bob", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    RadclientResult r = radclient({"User-Name = bob", "User-Password = pw"});
    ASSERT_EQ(r.reply, "Access-Accept") << show(r);

    // A removed user is refused at once; a group and a vendor attribute made
    // after the start reach a user at once.
    sql("DELETE FROM ATTUSEDB WHERE LOGONNAME = ?", {QString("bob")});
    sql("DELETE FROM LOGONAME WHERE LOGONNAME = ?", {QString("bob")});
    addStaffGroup();
    addVendorAttribute();
    // Carol uses the group and the vendor attribute, both made after the start.
    addUser("carol", {{2, "pw", 1}, {500, "shell:priv-lvl=1", 0}, {StaffGroup, "1", 1}});
    const struct {
        const char* user;
        const char* reply;
        const char* attribute;
        const char* value;
    } cases[] = {
        {"bob", "Access-Reject", nullptr, nullptr},
        {"carol", "Access-Accept", "Session-Timeout", "3600"},
        {"carol", "Access-Accept", "Cisco-AVPair", "shell:priv-lvl=1"},
    };
    for (const auto& c : cases) {
        r = radclient({QStringLiteral("User-Name = %1").arg(c.user), "User-Password = pw"});
        EXPECT_EQ(r.reply, c.reply) << c.user << "\n" << show(r);
        if (c.attribute) {
            EXPECT_EQ(r.attribute(c.attribute), c.value) << show(r);
        }
    }
}

TEST_P(AuthService, RequestsArrivingTogetherEachGetTheirOwnUsersAnswer)
{
    // Users read together must not lend each other rows: every other user is
    // in the group, each has a password of their own.
    addStaffGroup();
    // 40 users, with the odd-numbered ones in the group. Users 0, 4, …, 36 are also tried with the
    // next user's password, which gives 10 more cases; 3 odd names bring the total to 53.
    constexpr int Users = 40;
    for (int i = 0; i < Users; ++i) {
        QList<Row> rows{{2, QStringLiteral("pw-%1").arg(i), 1}};
        if (i % 2) rows << Row{StaffGroup, "1", 1};
        addUser(QStringLiteral("u%1").arg(i), rows);
    }
    ASSERT_NO_FATAL_FAILURE(startService());

    enum Expect { Accept, Reject, None };
    struct Case {
        QByteArray user, password;
        Expect expect;
        bool staff;
    };
    std::vector<Case> cases;
    for (int i = 0; i < Users; ++i) {
        const QByteArray name = "u" + QByteArray::number(i);
        // Every fourth user also with the next user's password, in the same burst.
        cases.push_back({name, "pw-" + QByteArray::number(i), Accept, i % 2 == 1});
        if (i % 4 == 0) cases.push_back({name, "pw-" + QByteArray::number(i + 1), Reject, false});
    }
    cases.push_back({"nobody", "pw-0", Reject, false});
    cases.push_back({"U1", "pw-1", Reject, false});  // names are compared as stored
    cases.push_back({"", "pw-0", Reject, false});
    std::vector<QByteArray> datagrams;
    // Each request's identifier is its case index, below 256, so the answers can be matched back
    // to their cases.
    for (size_t i = 0; i < cases.size(); ++i)
        datagrams.push_back(papRequest(cases[i].user, cases[i].password, Secret, true, {}, int(i)).wire);
    // A retransmission in the same burst is answered alike.
    datagrams.push_back(datagrams.front());

    const std::map<int, QList<QByteArray>> answers = burst(datagrams);
    // The retransmission shares identifier 0, so there is one key per case and two answers under
    // key 0.
    ASSERT_EQ(answers.size(), cases.size());
    ASSERT_EQ(answers.at(0).size(), 2);
    EXPECT_EQ(answers.at(0).at(0), answers.at(0).at(1));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QByteArray& a = answers.at(int(i)).front();
        SCOPED_TRACE(c.user.toStdString() + " / " + c.password.toStdString());
        EXPECT_EQ(quint8(a[0]), c.expect == Accept ? RadiusPacket::AccessAccept : RadiusPacket::AccessReject);
        RadiusPacket::DecodeError e;
        const auto p = RadiusPacket::decode(a, RadiusPacket::MaxSize, &e);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->has(27), c.staff) << "the group's Session-Timeout";
    }
    ASSERT_NO_FATAL_FAILURE(stopService());
    // 40 accepts, one per user. The REQLOG count is 53, because the retransmission is not logged
    // again.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCLOG"), QString::number(Users));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REQLOG"), QString::number(cases.size())) << "a retransmission is no new request";
}

TEST_P(AuthService, CheckItemsMustBeInTheRequest)
{
    // Two check items the request must carry with equal values: attribute 61 with value 5 and
    // attribute 4 with an address.
    addUser("dialup", {{2, "pw", 1}, {61, "5", 1}, {4, "192.0.2.1", 1}});  // NAS-Port-Type Virtual, NAS-IP-Address
    ASSERT_NO_FATAL_FAILURE(startService());
    const struct {
        QStringList extra;
        const char* reply;
    } cases[] = {
        {{"NAS-Port-Type = Virtual", "NAS-IP-Address = 192.0.2.1"}, "Access-Accept"},
        {{"NAS-IP-Address = 192.0.2.1"}, "Access-Reject"},
        {{"NAS-Port-Type = Async", "NAS-IP-Address = 192.0.2.1"}, "Access-Reject"},
        {{"NAS-Port-Type = Virtual", "NAS-IP-Address = 192.0.2.2"}, "Access-Reject"},
    };
    for (const auto& c : cases) {
        const RadclientResult r = radclient(QStringList{"User-Name = dialup", "User-Password = pw"} + c.extra);
        EXPECT_EQ(r.reply, c.reply) << c.extra.join(", ").toStdString() << "\n" << show(r);
    }
}

TEST_P(AuthService, LogonNamesComeFromTheirOwnDataSource)
{
    // The logon-name table in another database; the RADIUS database's own stays empty.
    QMap<QString, QString> options;
    // For SQLite, the names database is a separate file in the instance directory.
    if (GetParam() == TestDriver::SQLite) options.insert("Database", mgr.instanceDir() + "/names.db");
    const QString names = TestEnv::makeDsn(GetParam(), dsn + "NAMES", options);
    TestEnv::exec(names, "CREATE TABLE USERS (LOGIN VARCHAR(255) NOT NULL PRIMARY KEY)");
    TestEnv::exec(names, "INSERT INTO USERS (LOGIN) VALUES ('carol')");
    setValue("ODBC", "NameDS", names);
    setValue("ODBC", "NameTable", "USERS");
    setValue("ODBC", "NameCol", "LOGIN");
    addUser("carol", {{2, "pw", 1}});
    addUser("dave", {{2, "pw", 1}});  // in the RADIUS database's table only
    // Empties the RADIUS database's own logon-name table. Dave keeps his attribute rows but is
    // listed nowhere, and Carol is listed only in USERS.
    sql("DELETE FROM LOGONAME");
    ASSERT_NO_FATAL_FAILURE(startService());
    EXPECT_EQ(radclient({"User-Name = carol", "User-Password = pw"}).reply, "Access-Accept");
    EXPECT_EQ(radclient({"User-Name = dave", "User-Password = pw"}).reply, "Access-Reject");
    // The same when they arrive together.
    const std::map<int, QList<QByteArray>> answers = burst({papRequest("carol", "pw", Secret, true, {}, 1).wire,
                                                     papRequest("dave", "pw", Secret, true, {}, 2).wire,
                                                     papRequest("carol", "no", Secret, true, {}, 3).wire,
                                                     papRequest("CAROL", "pw", Secret, true, {}, 4).wire});
    ASSERT_EQ(answers.size(), 4u);
    const int expected[] = {RadiusPacket::AccessAccept, RadiusPacket::AccessReject, RadiusPacket::AccessReject,
                            RadiusPacket::AccessReject};
    // Only request 1, Carol with the right password as stored, is accepted. "CAROL" is refused
    // because the names table compares case.
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(quint8(answers.at(id).front()[0]), expected[id - 1]) << "request " << id;
}

TEST_P(AuthService, ALogonTableThatIgnoresCaseFindsTheSameUsersTogetherAsAlone)
{
    // SQLite compares this table's names without regard to case; the
    // driver-neutral part of the rule is in the test above.
    if (GetParam() != TestDriver::SQLite) GTEST_SKIP() << "a case-blind key column is SQLite's COLLATE NOCASE";
    // The key column ignores case, so "CAROL" finds "carol" here, unlike in the test above.
    TestEnv::exec(dsn, "CREATE TABLE USERS (LOGIN VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY)");
    TestEnv::exec(dsn, "INSERT INTO USERS (LOGIN) VALUES ('carol')");
    setValue("ODBC", "NameTable", "USERS");
    setValue("ODBC", "NameCol", "LOGIN");
    addUser("carol", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    EXPECT_EQ(radclient({"User-Name = CAROL", "User-Password = pw"}).reply, "Access-Accept");
    // Enough of them that both spellings meet in one batch.
    std::vector<QByteArray> datagrams;
    // 40 requests in one burst alternate spellings, so both meet in one batch. All must be
    // accepted.
    for (int id = 0; id < 40; ++id)
        datagrams.push_back(papRequest(id % 2 ? "CAROL" : "carol", "pw", Secret, true, {}, id).wire);
    const std::map<int, QList<QByteArray>> answers = burst(datagrams);
    ASSERT_EQ(answers.size(), datagrams.size());
    for (const auto& [id, a] : answers) EXPECT_EQ(quint8(a.front()[0]), RadiusPacket::AccessAccept) << "request " << id;
}

TEST_P(AuthService, OnlyKnownUnblockedNasClientsWithTheirSecretAreAnswered)
{
    addUser("bob", {{2, "pw", 1}});
    addNas("127.0.0.3", Secret);
    writeBlockedFile({"127.0.0.3", "10.0.0.*"});
    ASSERT_NO_FATAL_FAILURE(startService());

    const Sent req = papRequest("bob", "pw", Secret, false);
    EXPECT_EQ(code(exchange(req.wire)), RadiusPacket::AccessAccept);
    // Each is logged once however often it sends.
    for (int i = 0; i < 3; ++i) {
        // The first try waits 1.5 s to be sure of the silence; the repeats wait 100 ms. Three
        // sends from each address still give one error row each.
        EXPECT_FALSE(exchange(req.wire, QHostAddress("127.0.0.2"), i ? 100 : 1500)) << "unknown NAS";
        EXPECT_FALSE(exchange(req.wire, QHostAddress("127.0.0.3"), i ? 100 : 1500)) << "blocked address";
    }
    // A NAS with the wrong secret cannot read the answer: radclient refuses it.
    const RadclientResult r = radclient({"User-Name = bob", "User-Password = pw"}, "not-the-secret", "auth", SilenceWait);
    EXPECT_EQ(r.reply, "") << show(r);
    // Garbage is dropped, counted, and the service goes on.
    for (int i = 0; i < 50; ++i) {
        // 1 to 80 random bytes with an Access-Request code; none may be answered.
        QByteArray junk(1 + int(QRandomGenerator::global()->bounded(80)), '\0');
        for (char& c : junk) c = char(QRandomGenerator::global()->bounded(256));
        junk[0] = char(RadiusPacket::AccessRequest);
        EXPECT_FALSE(exchange(junk, QHostAddress::LocalHost, 20));
    }
    // The service still answers after the garbage.
    EXPECT_EQ(code(exchange(req.wire)), RadiusPacket::AccessAccept);

    ASSERT_NO_FATAL_FAILURE(stopService());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 1 AND IPAddress = '127.0.0.2'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 2 AND IPAddress = '127.0.0.3'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 7 AND UserName = 'bob'"), "1");
    const QString log = serviceLog();
    EXPECT_TRUE(log.contains("request from unknown NAS 127.0.0.2")) << log.toStdString();
    EXPECT_TRUE(log.contains("request from blocked address 127.0.0.3")) << log.toStdString();
    EXPECT_TRUE(log.contains("malformed packet from 127.0.0.1")) << log.toStdString();
}

TEST_P(AuthService, MessageAuthenticatorIsCheckedRequiredAndSentFirst)
{
    addUser("bob", {{2, "pw", 1}});
    addNas("127.0.0.4", Secret);
    addNas("127.0.0.5", Secret);
    setValue("Security", "Require Message-Authenticator NAS", "127.0.0.4");
    ASSERT_NO_FATAL_FAILURE(startService());

    // radclient adds a valid one when asked and checks the answer's.
    RadclientResult r = radclient({"User-Name = bob", "User-Password = pw", "Message-Authenticator = 0x00"});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);

    const SignedFrom cases[] = {
        {"valid", QHostAddress::LocalHost, true, false, true},
        {"absent, not required, none sent before", QHostAddress("127.0.0.5"), false, false, true},
        {"wrong", QHostAddress::LocalHost, true, true, false},
        {"absent, required for this NAS", QHostAddress("127.0.0.4"), false, false, false},
        {"valid, required for this NAS", QHostAddress("127.0.0.4"), true, false, true},
        // A NAS that has signed a request signs them all: an unsigned one is forged.
        {"absent, this NAS sent one before", QHostAddress::LocalHost, false, false, false},
        {"valid, the first of this NAS", QHostAddress("127.0.0.5"), true, false, true},
        {"absent, after the first", QHostAddress("127.0.0.5"), false, false, false},
    };
    for (const auto& c : cases) {
        Sent req = papRequest("bob", "pw", Secret, c.messageAuthenticator);
        if (c.corrupt) req.wire = corrupted(req.wire);
        const auto answer = exchange(req.wire, c.from);
        ASSERT_EQ(answer.has_value(), c.answered) << c.name;
        if (!answer) continue;
        EXPECT_EQ(code(answer), RadiusPacket::AccessAccept) << c.name;
        // Byte 20 is the type of the first attribute after the 20-byte header, so the answer's
        // Message-Authenticator comes first.
        EXPECT_EQ(quint8(answer->at(20)), RadiusPacket::MessageAuthenticator) << c.name;
        EXPECT_TRUE(RadiusSecurity::verifyResponse(*answer, req.authenticator, Secret)) << c.name;
        EXPECT_FALSE(RadiusSecurity::verifyResponse(*answer, req.authenticator, "other")) << c.name;
    }
    ASSERT_NO_FATAL_FAILURE(stopService());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 4"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 5 AND IPAddress = '127.0.0.4'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 5 AND ErrorStr LIKE '%has sent one before'"), "2");

    // Required from every NAS.
    setValue("Security", "Require Message-Authenticator", "1");
    ASSERT_NO_FATAL_FAILURE(startService());
    EXPECT_FALSE(exchange(papRequest("bob", "pw", Secret, false).wire));
    EXPECT_EQ(code(exchange(papRequest("bob", "pw", Secret, true).wire)), RadiusPacket::AccessAccept);
}

// Anyone who can send from a NAS's address can send requests without its
// secret; while nothing vouches for them their log rows are kept up to the
// source's budget and the rest summed up in one row.
TEST_P(AuthService, RequestsNobodyVouchesForPastASourcesBudgetLeaveOneSummaryRow)
{
    addUser("bob", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    constexpr int Budget = RadiusLogThrottle::RequestsPerMinute;
    constexpr int Beyond = 200;
    std::vector<QByteArray> spoofed;
    // The wrong secret hides the password wrongly, so each request is answered with a reject.
    // Nothing vouches for these requests.
    for (int i = 0; i < Budget + Beyond; ++i) spoofed.push_back(papRequest("bob", "pw", "not-the-secret", false).wire);
    EXPECT_EQ(flood(spoofed), Budget + Beyond) << "each is answered (rejected)";
    // The NAS itself, knowing the secret, keeps its rows.
    for (int i = 0; i < 3; ++i) {
        const RadclientResult r = radclient({"User-Name = bob", "User-Password = pw"});
        EXPECT_EQ(r.reply, "Access-Accept") << show(r);
    }
    ASSERT_NO_FATAL_FAILURE(stopService());
    // Only as many spoofed requests as the budget allows are logged; `radclient`'s three requests
    // with the secret are logged as well. The other 200 are counted in one row of type 15.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REQLOG WHERE IPAddr = '127.0.0.1'"), QString::number(Budget + 3));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 7"), QString::number(Budget));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCLOG"), "3");
    EXPECT_EQ(scalar("SELECT ErrorStr FROM ERRUSE2 WHERE ErrorID = 15 AND IPAddress = '127.0.0.1'"),
              QStringLiteral("%1 further requests from 127.0.0.1 suppressed").arg(Beyond));
}

TEST_P(AuthService, TokenUserAnswersTheChallengeOnce)
{
    const QString key = "0123456789ABCDEF";
    // Attribute 76 holds the 16-hex-digit key and attribute 49 the value 3. "start" asks for a
    // challenge.
    addUser("tok", {{76, key, 1}, {49, "3", 1}, {6, "1", 0}});  // FullDecTele, Service-Type Login
    ASSERT_NO_FATAL_FAILURE(startService());

    RadclientResult r = radclient({"User-Name = tok", "User-Password = start"});
    ASSERT_EQ(r.reply, "Access-Challenge") << show(r);
    const QString state = r.attribute("State");
    // The challenge is eight digits in Reply-Message; State comes back from `radclient` as hex
    // with `0x`.
    const auto m = QRegularExpression("Challenge: (\\d{8})").match(r.attribute("Reply-Message"));
    ASSERT_TRUE(m.hasMatch()) << show(r);
    ASSERT_TRUE(state.startsWith("0x")) << show(r);

    TDescrypt des;
    des.DESKey = key;
    des.Challenge = m.captured(1);
    des.ResultType = TResultType::FullDecTele;
    des.Calculate();
    // The first seven characters of the right response, with the last changed, so exactly one
    // digit is off.
    const QString wrong = des.Result().left(7) + (des.Result().endsWith('0') ? "1" : "0");

    r = radclient({"User-Name = tok", "User-Password = \"" + des.Result() + "\"", "State = " + state});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);
    EXPECT_EQ(r.attribute("Service-Type"), "Login-User") << show(r);
    // The same State a second time is refused: a challenge is answered once.
    r = radclient({"User-Name = tok", "User-Password = \"" + des.Result() + "\"", "State = " + state});
    EXPECT_EQ(r.reply, "Access-Reject") << "a replayed State\n" << show(r);

    r = radclient({"User-Name = tok", "User-Password = start"});
    ASSERT_EQ(r.reply, "Access-Challenge") << show(r);
    r = radclient({"User-Name = tok", "User-Password = \"" + wrong + "\"", "State = " + r.attribute("State")});
    EXPECT_EQ(r.reply, "Access-Reject") << show(r);

    // A NAS that lost the answer sends the same request again and gets the same answer.
    r = radclient({"User-Name = tok", "User-Password = start"});
    ASSERT_EQ(r.reply, "Access-Challenge") << show(r);
    des.Challenge = QRegularExpression("Challenge: (\\d{8})").match(r.attribute("Reply-Message")).captured(1);
    des.Calculate();
    const Sent response = papRequest("tok", des.Result().toUtf8(), Secret, true,
                                     QByteArray::fromHex(r.attribute("State").mid(2).toLatin1()));
    // One fixed source port for both sends, so the second is a retransmission and gets the
    // identical bytes back.
    const quint16 nasPort = quint16(SvcMgrHarness::freeUdpPort());
    const auto first = exchange(response.wire, QHostAddress::LocalHost, 1500, nasPort);
    EXPECT_EQ(code(first), RadiusPacket::AccessAccept);
    EXPECT_EQ(exchange(response.wire, QHostAddress::LocalHost, 1500, nasPort), first);
    // From another port it is another request, and the State is used up.
    EXPECT_EQ(code(exchange(response.wire)), RadiusPacket::AccessReject);
}

TEST_P(AuthService, LogTablesFollowTheirSwitches)
{
    addUser("bob", {{2, "pw", 1}});
    addUser("tok", {{76, "0123456789ABCDEF", 1}});
    // Four requests: a PAP accept, a wrong password, a token challenge and a CHAP accept. Each log
    // table gets rows from them.
    auto traffic = [&] {
        radclient({"User-Name = bob", "User-Password = pw"});
        radclient({"User-Name = bob", "User-Password = bad"});
        radclient({"User-Name = tok", "User-Password = x"});
        radclient({"User-Name = bob", "CHAP-Password = pw"});
    };
    ASSERT_NO_FATAL_FAILURE(startService());
    traffic();
    ASSERT_NO_FATAL_FAILURE(stopService());  // a normal stop writes every queued row
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REQLOG WHERE RequestID > 0 AND RTime IS NOT NULL AND IPAddr = '127.0.0.1'"), "4");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCLOG WHERE UserName = 'bob' AND AType = 'PAP' AND TimeSent IS NOT NULL"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCLOG WHERE UserName = 'bob' AND AType = 'CHAP'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 7 AND ErrorStr LIKE 'Wrong password%' AND RequestID > 0"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CHALLOG2 WHERE UserName = 'tok' AND TimeSent IS NOT NULL"), "1");
    // The logged challenge is the eight digits.
    EXPECT_EQ(scalar("SELECT LENGTH(Challenge) FROM CHALLOG2"), "8");

    for (const char* table : {"REQLOG", "ACCLOG", "ERRUSE2", "CHALLOG2"})
        sql(QString("DELETE FROM %1 WHERE RequestID > 0").arg(table));
    // With all four switches off, the same traffic must leave no rows at all.
    for (const char* log : {"Log Errors", "Log Accepts", "Log Requests", "Log Challenge"}) setValue("MISC", log, "0");
    ASSERT_NO_FATAL_FAILURE(startService());
    traffic();
    ASSERT_NO_FATAL_FAILURE(stopService());
    for (const char* table : {"REQLOG", "ACCLOG", "ERRUSE2", "CHALLOG2"})
        EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM %1").arg(table)), "0") << table;
}

TEST_P(AuthService, DebugRunPrintsEachRequestAndAnswerWithSecretsMasked)
{
    addUser("bob", {{2, "very-secret-pw", 1}, {27, "600", 0}});
    ASSERT_NO_FATAL_FAILURE(startDebugRun());
    const RadclientResult r = radclient({"User-Name = bob", "User-Password = very-secret-pw"});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);
    const QString out = endDebugRun();
    EXPECT_TRUE(out.contains("Access-Request id")) << out.toStdString();
    EXPECT_TRUE(out.contains("User-Name = \"bob\"")) << out.toStdString();
    // The 14-character password is hidden in one 16-byte block, and only its length is printed.
    EXPECT_TRUE(out.contains("User-Password = <hidden, 16 bytes>")) << out.toStdString();
    EXPECT_TRUE(out.contains("Access-Accept id")) << out.toStdString();
    EXPECT_TRUE(out.contains("Session-Timeout = 600")) << out.toStdString();
    EXPECT_FALSE(out.contains("very-secret-pw")) << out.toStdString();
    // The shared secret must not appear in the output either.
    EXPECT_FALSE(out.contains(AuthServiceFixture::Secret)) << out.toStdString();
}

TEST_P(AuthService, ProxyStateComesBackUnchangedAndInOrderInEveryAnswer)
{
    addUser("bob", {{2, "pw", 1}});
    addUser("tok", {{76, "0123456789ABCDEF", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    // Two proxies in front, one with binary bytes.
    const QList<QByteArray> proxyStates{QByteArray("first-proxy"), QByteArray::fromHex("00ff0a0d1b")};
    const struct {
        const char* user;
        const char* password;
        int code;
    } cases[] = {
        {"bob", "pw", RadiusPacket::AccessAccept},
        {"bob", "wrong", RadiusPacket::AccessReject},
        {"tok", "start", RadiusPacket::AccessChallenge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + std::string(" / ") + c.password);
        RadiusPacket p;
        p.code = RadiusPacket::AccessRequest;
        p.identifier = 9;
        // A fixed 16-byte request authenticator.
        p.authenticator = QByteArray("proxied-request!");
        // One Proxy-State before User-Name and one after, so the answer must keep their order, not
        // their position.
        p.add(RadiusPacket::ProxyState, proxyStates[0]);
        p.add(RadiusPacket::UserName, c.user);
        p.add(RadiusPacket::UserPassword, RadiusSecurity::hidePassword(c.password, Secret, p.authenticator));
        p.add(RadiusPacket::ProxyState, proxyStates[1]);
        const auto answer = exchange(RadiusSecurity::signRequest(p, Secret, true));
        ASSERT_EQ(code(answer), c.code);
        EXPECT_TRUE(RadiusSecurity::verifyResponse(*answer, p.authenticator, Secret));
        RadiusPacket::DecodeError e;
        const auto decoded = RadiusPacket::decode(*answer, RadiusPacket::MaxSize, &e);
        ASSERT_TRUE(decoded);
        QList<QByteArray> returned;
        for (const RadiusAttribute& a : decoded->attributes)
            if (a.type == RadiusPacket::ProxyState) returned << a.value;
        EXPECT_EQ(returned, proxyStates);
    }
}

TEST_P(AuthService, PacketTextIsEscapedInTheDebugRun)
{
    addUser("bob", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startDebugRun());
    // A line break that would forge a line, a terminal title change and a colour.
    const QByteArray user = "eve\n2026-01-01 forged line\x1b]0;owned\x07\x1b[31m";
    const auto answer = exchange(papRequest(user, "pw", Secret, true).wire);
    EXPECT_EQ(code(answer), RadiusPacket::AccessReject);
    EXPECT_EQ(code(exchange(papRequest("bob", "pw", Secret, true).wire)), RadiusPacket::AccessAccept);
    const QString out = endDebugRun();
    // The raw bytes appear as `\x` escapes, so the forged line stays inside one quoted value.
    EXPECT_TRUE(out.contains(R"(User-Name = "eve\x0a2026-01-01 forged line\x1b]0;owned\x07\x1b[31m")"))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1Char('\x1b'))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1Char('\x07'))) << out.toStdString();
    EXPECT_FALSE(out.contains("\n2026-01-01 forged")) << out.toStdString();
    EXPECT_TRUE(out.contains(R"(User-Name = "bob")")) << out.toStdString();
}

TEST_P(AuthService, ATokenStateIsTakenOnlyFromTheNasAndUserItWasSentTo)
{
    const QString key = "0123456789ABCDEF";
    addUser("tok", {{76, key, 1}, {49, "3", 1}});
    addUser("tok2", {{76, key, 1}, {49, "3", 1}});
    addNas("127.0.0.5", Secret);  // another NAS that knows its own secret and sees the State in clear
    ASSERT_NO_FATAL_FAILURE(startService());

    const struct {
        const char* name;
        QHostAddress answerFrom;
        QByteArray answerUser;
        int code;
    } cases[] = {
        {"the same NAS and user", QHostAddress::LocalHost, "tok", RadiusPacket::AccessAccept},
        {"another NAS", QHostAddress("127.0.0.5"), "tok", RadiusPacket::AccessReject},
        {"another user with the same key", QHostAddress::LocalHost, "tok2", RadiusPacket::AccessReject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto challenge = exchange(papRequest("tok", "start", Secret, true).wire);
        ASSERT_EQ(code(challenge), RadiusPacket::AccessChallenge);
        RadiusPacket::DecodeError e;
        const auto p = RadiusPacket::decode(*challenge, RadiusPacket::MaxSize, &e);
        ASSERT_TRUE(p);
        const auto m = QRegularExpression("Challenge: (\\d{8})").match(QString::fromUtf8(p->value(RadiusPacket::ReplyMessage)));
        ASSERT_TRUE(m.hasMatch());
        TDescrypt des;
        des.DESKey = key;
        des.Challenge = m.captured(1);
        des.ResultType = TResultType::FullDecTele;
        des.Calculate();
        // The State is copied as raw bytes from the decoded challenge.
        const Sent response = papRequest(c.answerUser, des.Result().toUtf8(), Secret, true, p->value(RadiusPacket::State));
        EXPECT_EQ(code(exchange(response.wire, c.answerFrom)), c.code);
    }
    ASSERT_NO_FATAL_FAILURE(stopService());
    // Only the other NAS's try leaves a row of type 11.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 11 AND IPAddress = '127.0.0.5'"), "1");
}

TEST_P(AuthService, AnExpiredAccountIsRejectedWithAnErrorRow)
{
    // Rejected with an expiry of 2001-01-01, per the error text checked below.
    addUser("past", {{2, "pw", 1}, {21, "01/01/01 12:00:00 AM", 1}});
    addUser("future", {{2, "pw", 1}, {21, "2099-01-01 00:00:00", 1}, {27, "600", 0}});
    ASSERT_NO_FATAL_FAILURE(startService());
    RadclientResult r = radclient({"User-Name = past", "User-Password = pw"});
    EXPECT_EQ(r.reply, "Access-Reject") << show(r);
    r = radclient({"User-Name = future", "User-Password = pw"});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);
    EXPECT_EQ(r.attribute("Session-Timeout"), "600") << show(r);
    ASSERT_NO_FATAL_FAILURE(stopService());
    EXPECT_EQ(scalar("SELECT ErrorStr FROM ERRUSE2 WHERE UserName = 'past' AND ErrorID = 9"),
              "Account expired on 2001-01-01 00:00:00 UTC");
}

TEST_P(AuthService, StatusServerIsAnsweredToKnownNasClientsWithAMessageAuthenticator)
{
    addNas("127.0.0.6", Secret);
    writeBlockedFile({"127.0.0.6"});
    ASSERT_NO_FATAL_FAILURE(startService());
    // `radclient`'s Status-Server, with a Message-Authenticator, is answered with an
    // Access-Accept.
    const RadclientResult r = radclient({"Message-Authenticator = 0x00"}, QString::fromLatin1(Secret), "status");
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);

    const SignedFrom cases[] = {
        {"known NAS", QHostAddress::LocalHost, true, false, true},
        {"no Message-Authenticator", QHostAddress::LocalHost, false, false, false},
        {"a wrong Message-Authenticator", QHostAddress::LocalHost, true, true, false},
        {"unknown NAS", QHostAddress("127.0.0.2"), true, false, false},
        {"blocked NAS", QHostAddress("127.0.0.6"), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RadiusPacket p;
        p.code = RadiusPacket::StatusServer;
        p.identifier = 42;
        p.authenticator = QByteArray("status-server-rq");
        QByteArray wire = RadiusSecurity::signRequest(p, Secret, c.messageAuthenticator);
        if (c.corrupt) wire = corrupted(wire);
        // A shorter wait where silence is expected.
        const auto answer = exchange(wire, c.from, c.answered ? 1500 : 300);
        ASSERT_EQ(answer.has_value(), c.answered);
        if (!answer) continue;
        EXPECT_EQ(code(answer), RadiusPacket::AccessAccept);
        // The answer keeps the request's identifier, 42.
        EXPECT_EQ(quint8(answer->at(1)), 42);
        EXPECT_EQ(quint8(answer->at(20)), RadiusPacket::MessageAuthenticator);
        EXPECT_TRUE(RadiusSecurity::verifyResponse(*answer, p.authenticator, Secret));
    }
    ASSERT_NO_FATAL_FAILURE(stopService());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REQLOG"), "0") << "a health check is no request";
}

TEST_P(AuthService, ADatabaseErrorInTheServiceLogCarriesTheDriversDiagnostic)
{
    // With the NAS table gone, the service still starts, and the failure appears in the service
    // log with the driver's text.
    sql("DROP TABLE NAS");
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_NO_FATAL_FAILURE(stopService());
    const QString log = serviceLog();
    const auto m = QRegularExpression(QStringLiteral("cannot read the NAS table of data source \"%1\" at start: (.*)")
                                          .arg(QRegularExpression::escape(dsn)))
                       .match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    // SQLSTATE first, then somewhere the table's name, in any letter case.
    EXPECT_TRUE(QRegularExpression("^[0-9A-Z]{5} .*nas", QRegularExpression::CaseInsensitiveOption)
                    .match(m.captured(1))
                    .hasMatch())
        << m.captured(1).toStdString();
}

TEST_P(AuthService, TokenInitializedInTheReaderAnswersTheChallenge)
{
    // The console loads a random key into the token through the reader and
    // stores it with the user; the service then accepts what the token shows.
    QString stored;
    int code = -1;
    {
        PauseSkippingClock clock;
        TokenSim sim;
        ASSERT_TRUE(sim.started());
        T_QCCom32 com;
        com.ShowErrors = false;
        com.setBaud(2400);
        // Every device number opens the simulator's device.
        com.DeviceOf = [&](int) { return sim.device(); };
        ASSERT_TRUE(com.Open());
        TDescrypt des;
        TTokenDialogue dialogue(com, des);
        // The comma operator keeps both stores in one expression.
        dialogue.Store = [&](const QString& key, int options) { stored = key, code = options; };
        TTokenRunSettings s;
        s.PinTries = s.Language = s.PowerPeriod = "0";
        s.DisplayFormat = "1";
        s.Telephone = true;
        s.PinLength = "3";
        s.NumberOfKeys = "1";
        s.InitialPin = "59160374";
        s.RandomKeys = true;
        ASSERT_NO_THROW(dialogue.Run(s));
        ASSERT_TRUE(sim.waitForLine("end"));
        // The key sent to the token appears as the last 16 characters of the transcript's `key1 `
        // line, and must match what was stored.
        ASSERT_EQ(sim.transcript().filter("key1 ").value(0).right(16), stored);
    }
    ASSERT_EQ(code, 3);
    // The stored key and options become attributes 76 and 49.
    addUser("tokrun", {{76, stored, 1}, {49, QString::number(code), 1}});
    ASSERT_NO_FATAL_FAILURE(startService());

    RadclientResult r = radclient({"User-Name = tokrun", "User-Password = start"});
    ASSERT_EQ(r.reply, "Access-Challenge") << show(r);
    TDescrypt token;
    token.DESKey = stored;
    token.Challenge = QRegularExpression("Challenge: (\\d{8})").match(r.attribute("Reply-Message")).captured(1);
    token.ResultType = TResultType::FullDecTele;
    token.Calculate();
    r = radclient({"User-Name = tokrun", "User-Password = \"" + token.Result() + "\"", "State = " + r.attribute("State")});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r);
}

// The instance moved to PostgreSQL with one command while the service runs:
// the service is restarted and answers from the new database.
TEST_P(AuthService, AfterTheMoveToPostgreSqlTheSameUsersAreAccepted)
{
    // The move starts from SQLite, so other drivers skip.
    if (GetParam() != TestDriver::SQLite) GTEST_SKIP() << "the move starts from the embedded database";
    addUser("alice", {{2, "wonder land", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_EQ(radclient({"User-Name = alice", "User-Password = \"wonder land\""}).reply, "Access-Accept");

    // Static, so repeated runs in one process get new target names.
    static int serial = 0;
    const QString target = TestEnv::makeDsn(TestDriver::PostgreSQL, QStringLiteral("MOVED%1").arg(++serial));
    const ProcResult moved = mgr.run(QStringLiteral("qrsdb"), {"move-to-postgresql", "--dsn", target});
    ASSERT_EQ(moved.exitCode, 0) << (moved.out + moved.err).toStdString();
    EXPECT_TRUE(moved.out.contains("RADIUS Authentication: restarted")) << moved.out.toStdString();
    // `qrsdb` restarts the service itself; the test waits until it runs again.
    ASSERT_TRUE(mgr.waitForState(QStringLiteral("RADIUS Authentication"), Scm::Running)) << serviceLog().toStdString();
    EXPECT_EQ(TestEnv::scalar(target, "SELECT COUNT(*) FROM ATTUSEDB WHERE LOGONNAME = 'alice'"), "1");

    // Gone from the old database: the answer can only come from the new one.
    sql("DELETE FROM ATTUSEDB WHERE LOGONNAME = ?", {QString("alice")});
    const RadclientResult r = radclient({"User-Name = alice", "User-Password = \"wonder land\""});
    EXPECT_EQ(r.reply, "Access-Accept") << show(r) << serviceLog().toStdString();
    EXPECT_EQ(radclient({"User-Name = alice", "User-Password = \"wonder lan\""}).reply, "Access-Reject");
}

QRS_BOTH_DRIVERS(AuthService);

// A database server of its own, so stopping it disturbs no other test.
class AuthServiceDatabaseLoss : public AuthService {
protected:
    // The cluster must run before the base `SetUp`, which builds the DSN from `dsnOptions`.
    void SetUp() override
    {
        clusterDir = TestEnv::workDir() + "/pg-own";
        ASSERT_TRUE(cluster("start")) << "cannot start a PostgreSQL cluster of its own";
        AuthService::SetUp();
    }
    void TearDown() override
    {
        // The base is torn down first, so the service stops before its database does.
        AuthService::TearDown();
        cluster("stop");
    }
    // Points the DSN at this fixture's own cluster directory.
    QMap<QString, QString> dsnOptions() const override
    {
        return {{"Servername", clusterDir}, {"Database", "postgres"}};
    }
    bool cluster(const char* command)
    {
        // The script reports success with exit code 0.
        return QProcess::execute(TestEnv::sourceDir() + "/scripts/pg-cluster.sh", {command, clusterDir}) == 0;
    }
    QString clusterDir;
};

TEST_P(AuthServiceDatabaseLoss, NoAnswerWhileTheDatabaseIsAwayAndBackByItself)
{
    addUser("bob", {{2, "pw", 1}});
    ASSERT_NO_FATAL_FAILURE(startService());
    EXPECT_EQ(code(exchange(papRequest("bob", "pw", Secret, false).wire)), RadiusPacket::AccessAccept);

    // Both requests during the outage go unanswered, whether the password is right or wrong.
    ASSERT_TRUE(cluster("stop"));
    for (const char* pw : {"pw", "wrong"})
        EXPECT_FALSE(exchange(papRequest("bob", pw, Secret, false).wire)) << "never an answer without the database";
    EXPECT_TRUE(serviceLog().contains("cannot read the RADIUS database, requests are not answered"))
        << serviceLog().toStdString();

    ASSERT_TRUE(cluster("start"));
    // Up to 5 s for the service to reconnect by itself.
    EXPECT_EQ(code(exchange(papRequest("bob", "pw", Secret, false).wire, QHostAddress::LocalHost, 5000)),
              RadiusPacket::AccessAccept);
    EXPECT_EQ(code(exchange(papRequest("bob", "wrong", Secret, false).wire)), RadiusPacket::AccessReject);
    ASSERT_NO_FATAL_FAILURE(stopService());
    EXPECT_TRUE(serviceLog().contains("the RADIUS database is readable again")) << serviceLog().toStdString();
    // The errors of the outage reach the error log once the database is back.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 12"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ERRUSE2 WHERE ErrorID = 7"), "1");
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, AuthServiceDatabaseLoss, ::testing::Values(TestDriver::PostgreSQL),
                         [](const auto& info) { return testDriverName(info.param); });
