// The authentication service as a NAS sees it: radclient (and a small client
// of our own for what radclient cannot send) against the service started
// through the service manager, on both drivers.
#include "AuthServiceFixture.h"
#include "RadiusPacket.h"
#include "RadiusSecurity.h"

#include <gtest/gtest.h>

namespace {
std::string show(const RadclientResult& r) { return r.output.toStdString(); }

// A group 300 ("Staff") with a session timeout for its members.
constexpr int StaffGroup = 300;
}  // namespace

class AuthService : public AuthServiceFixture {
protected:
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
        sql("INSERT INTO VENDOR (VendorID, VendorName) VALUES (?, ?)", {9, QString("Cisco")});
        sql("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (?, ?, ?, ?, ?)",
            {500, 1, QString("CISCO-AVPAIR"), QString("string"), 9});
    }
};

TEST_P(AuthService, PasswordsAndRepliesComeFromTheDatabase)
{
    addStaffGroup();
    addVendorAttribute();
    addUser("alice", {{2, "wonder land", 1},
                      {6, "2", 0},                 // Service-Type Framed-User
                      {8, "10.9.8.7", 0},          // Framed-IP-Address
                      {11, "own-filter", 0},       // her own Filter-Id stands instead of the group's
                      {500, "shell:priv-lvl=15", 0},
                      {StaffGroup, "1", 1}});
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
    EXPECT_FALSE(r.attribute("Message-Authenticator").isEmpty()) << show(r);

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

TEST_P(AuthService, CheckItemsMustBeInTheRequest)
{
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

QRS_BOTH_DRIVERS(AuthService);
