// The RADIUS codec and its cryptographic rules, without a database: known
// answers from the RFCs, round trips, and a decoder that never reads past a
// datagram nor accepts a malformed one.
#include "RadiusClients.h"
#include "RadiusPacket.h"
#include "RadiusReplyCache.h"
#include "RadiusSecurity.h"
#include "RadiusValue.h"
#include "TMD5.h"
#include "TestEnv.h"
#include "TokenChallenges.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {
// Turns a hex literal into raw bytes for the known answers below.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

RadiusPacket request()
{
    RadiusPacket p;
    p.code = RadiusPacket::AccessRequest;
    p.identifier = 0;
    p.authenticator = hex("0f403f9473978057bd83d5cb98f4227a");
    p.add(RadiusPacket::UserName, "nemo");
    return p;
}
}  // namespace

TEST(RadiusSecurity, HmacMd5GivesTheRfc2202Answers)
{
    EXPECT_EQ(RadiusSecurity::hmacMd5(QByteArray(16, '\x0b'), "Hi There").toHex(), "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(RadiusSecurity::hmacMd5("Jefe", "what do ya want for nothing?").toHex(),
              "750c783e6ab0b503eaa86e310a5db738");
    // A key longer than the block is digested first.
    EXPECT_EQ(RadiusSecurity::hmacMd5(QByteArray(80, '\xaa'),
                                      "Test Using Larger Than Block-Size Key - Hash Key First")
                  .toHex(),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

TEST(RadiusSecurity, PasswordHidingMatchesTheRfc2865ExampleAndRoundTripsEveryLength)
{
    // RFC 2865 7.1: "arctangent" under secret "xyzzy5461".
    const QByteArray auth = hex("0f403f9473978057bd83d5cb98f4227a");
    EXPECT_EQ(RadiusSecurity::hidePassword("arctangent", "xyzzy5461", auth).toHex(),
              "0dbe708d93d413ce3196e43f782a0aee");
    for (int len : {1, 15, 16, 17, 31, 32, 100, 128}) {
        const QByteArray pw(len, 'p');
        const QByteArray hidden = RadiusSecurity::hidePassword(pw, "s3cret", auth);
        // The hidden form is always padded to whole 16-byte blocks, so lengths 1 and 15 come out
        // as 16 and 17 comes out as 32.
        EXPECT_EQ(hidden.size() % 16, 0);
        bool ok = false;
        EXPECT_EQ(RadiusSecurity::revealPassword(hidden, "s3cret", auth, &ok), pw) << len;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // Refused inputs: an empty value, 15 and 20 bytes because neither is a whole number of 16-byte
    // blocks, and 144 bytes, which is whole blocks but longer than the 128 bytes the loop above
    // still accepts.
    for (const QByteArray& bad : {QByteArray(), QByteArray(15, 'x'), QByteArray(20, 'x'), QByteArray(144, 'x')}) {
        RadiusSecurity::revealPassword(bad, "s", auth, &ok);
        EXPECT_FALSE(ok) << bad.size();
    }
}

TEST(RadiusSecurity, ChapResponseIsTheMd5OfIdentifierPasswordAndChallenge)
{
    // The expected digest is MD5 over one identifier byte followed by the password and the
    // challenge, with no separators.
    EXPECT_EQ(RadiusSecurity::chapResponse(7, "pw", "chal"), TMD5::Digest(QByteArray("\x07pwchal")));
}

TEST(RadiusSecurity, ResponseCarriesMessageAuthenticatorFirstAndVerifies)
{
    RadiusPacket reply;
    reply.code = RadiusPacket::AccessAccept;
    reply.identifier = 9;
    reply.add(RadiusPacket::ReplyMessage, "hello");
    const QByteArray reqAuth = hex("00112233445566778899aabbccddeeff");
    const QByteArray wire = RadiusSecurity::signResponse(reply, reqAuth, "secret");
    // Byte 20 is the first byte after the 20-byte header, so the Message-Authenticator must come
    // before the Reply-Message.
    EXPECT_EQ(quint8(wire[20]), RadiusPacket::MessageAuthenticator);
    EXPECT_TRUE(RadiusSecurity::verifyResponse(wire, reqAuth, "secret"));
    EXPECT_FALSE(RadiusSecurity::verifyResponse(wire, reqAuth, "other"));
    QByteArray tampered = wire;
    // The last byte belongs to the Reply-Message text, which the signature covers, so changing it
    // must fail verification.
    tampered[tampered.size() - 1] = 'X';
    EXPECT_FALSE(RadiusSecurity::verifyResponse(tampered, reqAuth, "secret"));
}

TEST(RadiusSecurity, RequestMessageAuthenticatorIsCheckedOverTheDatagram)
{
    // true asks for a Message-Authenticator. Decoding first gives checkRequest the parsed packet
    // as well as the raw datagram.
    const QByteArray signedWire = RadiusSecurity::signRequest(request(), "secret", true);
    RadiusPacket::DecodeError e;
    auto p = RadiusPacket::decode(signedWire, 4096, &e);
    ASSERT_TRUE(p);
    EXPECT_EQ(RadiusSecurity::checkRequest(signedWire, *p, "secret"), RadiusSecurity::Check::Valid);
    EXPECT_EQ(RadiusSecurity::checkRequest(signedWire, *p, "wrong"), RadiusSecurity::Check::Invalid);
    // Padding after the Length field is not part of the packet.
    EXPECT_EQ(RadiusSecurity::checkRequest(signedWire + "pad", *p, "secret"), RadiusSecurity::Check::Valid);
    const QByteArray plain = RadiusSecurity::signRequest(request(), "secret", false);
    p = RadiusPacket::decode(plain, 4096, &e);
    // Without the attribute the result is Missing, which is neither Valid nor Invalid.
    EXPECT_EQ(RadiusSecurity::checkRequest(plain, *p, "secret"), RadiusSecurity::Check::Missing);
}

TEST(RadiusPacket, EncodeDecodeRoundTripWithVendorAttribute)
{
    RadiusPacket p = request();
    QString why;
    // vendorSpecific returns a list because one value may need several Vendor-Specific attributes;
    // this short value needs one.
    for (const QByteArray& v : RadiusPacket::vendorSpecific(9, VendorLayout(), 1, "cisco-avpair", &why))
        p.add(RadiusPacket::VendorSpecific, v);
    const QByteArray wire = p.encode();
    RadiusPacket::DecodeError e;
    const auto back = RadiusPacket::decode(wire, 4096, &e);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->code, p.code);
    EXPECT_EQ(back->authenticator, p.authenticator);
    ASSERT_EQ(back->attributes.size(), 2);
    // The value is a 4-byte vendor number, a type byte, and a length byte of 14, which counts
    // those two bytes plus the 12 text bytes, for 18 bytes in all.
    EXPECT_EQ(back->value(RadiusPacket::VendorSpecific), QByteArray("\0\0\0\x09\x01\x0e" "cisco-avpair", 18));
    // Encoding the decoded packet again must give the same bytes, so the attribute order and the
    // vendor value's bytes come through decoding unchanged.
    EXPECT_EQ(back->encode(), wire);
}

// Vendor-Specific in each layout a dictionary may declare, byte for byte,
// and read back as a check item is read.
TEST(RadiusPacket, VendorAttributesFollowTheirVendorsLayout)
{
    const struct {
        const char* layout;
        quint32 vendor;
        qint64 type;
        QByteArray value;
        QList<QByteArray> wire;  // the Vendor-Specific values
    } cases[] = {
        {"1,1", 9, 1, "ab", {QByteArray("\0\0\0\x09\x01\x04" "ab", 8)}},
        {"2,1", 4846, 262, "ab", {QByteArray("\0\0\x12\xee\x01\x06\x05" "ab", 9)}},
        {"2,2", 8164, 2, "ab", {QByteArray("\0\0\x1f\xe4\0\x02\0\x06" "ab", 10)}},
        {"4,0", 429, 0xE8, "ab", {QByteArray("\0\0\x01\xad\0\0\0\xe8" "ab", 10)}},
        {"1,1,c", 24757, 24, "ab", {QByteArray("\0\0\x60\xb5\x18\x05\0" "ab", 9)}},
        // 246 bytes fit one WiMAX fragment; the rest goes into the next.
        {"1,1,c", 24757, 24, QByteArray(250, 'x'),
         {QByteArray("\0\0\x60\xb5\x18\xf9\x80", 7) + QByteArray(246, 'x'),
          QByteArray("\0\0\x60\xb5\x18\x07\0", 7) + QByteArray(4, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto layout = VendorLayout::parse(c.layout);
        ASSERT_TRUE(layout);
        // Parsing and printing the layout text gives back the same text.
        EXPECT_EQ(layout->text(), c.layout);
        QString why;
        const QList<QByteArray> vsas = RadiusPacket::vendorSpecific(c.vendor, *layout, c.type, c.value, &why);
        EXPECT_EQ(vsas, c.wire) << why.toStdString();
        RadiusPacket p = request();
        for (const QByteArray& v : vsas) p.add(RadiusPacket::VendorSpecific, v);
        RadiusPacket::DecodeError e;
        const auto back = RadiusPacket::decode(p.encode(), 4096, &e);
        ASSERT_TRUE(back);
        // Reading back yields one value even where the write produced two fragments, so
        // vendorValues joins the fragments.
        EXPECT_EQ(back->vendorValues(c.vendor, *layout, c.type), QList<QByteArray>{c.value});
        // Changing the vendor or the type by one finds nothing, so both must match.
        EXPECT_TRUE(back->vendorValues(c.vendor + 1, *layout, c.type).isEmpty());
        EXPECT_TRUE(back->vendorValues(c.vendor, *layout, c.type + 1).isEmpty());
    }
}

TEST(RadiusPacket, AVendorAttributeThatCannotBeWrittenSaysWhy)
{
    const struct {
        const char* layout;
        qint64 type;
        int size;
        const char* why;
    } cases[] = {
        {"1,1", 256, 1, "number 256 does not fit the 1-byte type field of format 1,1"},
        {"2,1", 65536, 1, "number 65536 does not fit the 2-byte type field of format 2,1"},
        {"2,1", -1, 1, "number -1 does not fit the 2-byte type field of format 2,1"},
        {"1,1", 1, 248, "its value of 248 bytes is longer than the 247 bytes format 1,1 holds"},
        {"4,0", 1, 246, "its value of 246 bytes is longer than the 245 bytes format 4,0 holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QString why;
        // On refusal the list is empty and why holds the reason.
        EXPECT_TRUE(RadiusPacket::vendorSpecific(9, *VendorLayout::parse(c.layout), c.type, QByteArray(c.size, 'v'), &why)
                        .isEmpty());
        EXPECT_EQ(why, c.why);
    }
    // The layouts that parse are 1,1, 2,1, 2,2, 4,0 and 1,1,c. These texts fail: empty, one field,
    // a field width of 3, the c flag after 2,1, an unknown flag, letters, and a fourth field.
    for (const char* text : {"", "1", "3,1", "1,3", "2,1,c", "1,1,x", "a,b", "1,1,c,d"})
        EXPECT_FALSE(VendorLayout::parse(text)) << text;
}

TEST(RadiusPacket, MalformedDatagramsAreRefusedWithTheirReason)
{
    const QByteArray good = request().encode();  // 26 bytes
    using E = RadiusPacket::DecodeError;
    // Overwrites the big-endian Length at bytes 2 and 3 and leaves the datagram's real size at 26.
    auto withLength = [&](int len) {
        QByteArray b = good;
        b[2] = char(len >> 8);
        b[3] = char(len);
        return b;
    };
    QByteArray zeroLenAttr = good;
    // Byte 21 is the User-Name attribute's own length byte, right after its type at byte 20.
    zeroLenAttr[21] = 0;
    QByteArray overrun = good;
    // A length of 10 starting at byte 20 would end at byte 30, past the 26-byte packet.
    overrun[21] = 10;
    // An 18-byte Message-Authenticator, 2 header bytes and a zero 16-byte digest, which the next
    // lines append to a copy of the packet.
    const QByteArray ma = QByteArray("\x50\x12", 2) + QByteArray(16, '\0');
    QByteArray twoMa = good + ma + ma;
    // Only the low Length byte is set, because 26 + 2 × 18 = 62 fits in it and the high byte is
    // already 0.
    twoMa[3] = char(twoMa.size());
    // A 4-byte Message-Authenticator has its type and length right but is shorter than the 18-byte
    // form.
    QByteArray shortMa = good + QByteArray("\x50\x04xx", 4);
    shortMa[3] = char(shortMa.size());
    const struct {
        const char* name;
        QByteArray bytes;
        int limit;
        E error;
    } cases[] = {
        {"empty", QByteArray(), 4096, E::TooShort},
        {"header cut", good.left(19), 4096, E::TooShort},
        {"length beyond datagram", withLength(40), 4096, E::TooShort},
        {"length below header", withLength(19), 4096, E::BadLength},
        {"length above 4096", withLength(5000), 8192, E::BadLength},
        {"over the limit", good, 25, E::TooLong},
        {"attribute length 0", zeroLenAttr, 4096, E::AttributeTooShort},
        {"attribute overrun", overrun, 4096, E::AttributeOverrun},
        {"two Message-Authenticators", twoMa, 4096, E::DuplicateMessageAuthenticator},
        {"short Message-Authenticator", shortMa, 4096, E::BadMessageAuthenticator},
    };
    for (const auto& c : cases) {
        E e = E::None;
        EXPECT_FALSE(RadiusPacket::decode(c.bytes, c.limit, &e)) << c.name;
        EXPECT_EQ(e, c.error) << c.name;
    }
    E e = E::None;
    // Bytes past the Length are padding and do not count against the datagram.
    EXPECT_TRUE(RadiusPacket::decode(good + "trailing padding", 4096, &e));
}

TEST(RadiusPacket, FuzzedAndTruncatedDatagramsNeverCrashTheDecoder)
{
    // The fixed seed makes any failing input come back on the next run.
    QRandomGenerator rng(1234);
    const QByteArray good = RadiusSecurity::signRequest(request(), "s", true);
    for (int i = 0; i < 200000; ++i) {
        QByteArray b;
        // Odd rounds cut the signed request short and overwrite up to three bytes. Even rounds use
        // up to 63 random bytes.
        if (i % 2) {
            b = good.left(int(rng.bounded(good.size() + 1)));
            for (int k = 0, n = int(rng.bounded(4)); k < n && !b.isEmpty(); ++k)
                b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
        } else {
            b.resize(int(rng.bounded(64)));
            for (char& c : b) c = char(rng.bounded(256));
            // Half the random datagrams have their Length set to their own size, so the decoder
            // gets past the length check to the attribute parsing.
            if (b.size() >= 4 && rng.bounded(2)) {
                b[2] = 0;
                b[3] = char(b.size());
            }
        }
        RadiusPacket::DecodeError e;
        const auto p = RadiusPacket::decode(b, 4096, &e);
        if (p) {
            // What decodes re-encodes to the packet's own bytes.
            const int len = (quint8(b[2]) << 8) | quint8(b[3]);
            ASSERT_EQ(p->encode(), b.left(len));
        }
    }
}

TEST(RadiusValue, TextsEncodeByDictionaryType)
{
    const struct {
        const char* type;
        const char* text;
        const char* hex;  // nullptr: refused
    } cases[] = {
        {"integer", "5", "00000005"},         {"integer", "4294967295", "ffffffff"},
        {"integer", "-1", "ffffffff"},        {"integer", "abc", nullptr},
        {"ipaddr", "10.1.2.3", "0a010203"},   {"ipaddr", "10.1.2", "0a010002"},  // as inet_addr reads it
        {"ipaddr", "10.1.2.300", nullptr},
        {"string", "ab", "6162"},             {"date", "01/02/70 12:00:00 AM", "00015180"},
        {"date", "86400", "00015180"},        {"date", "tomorrow", nullptr},
        {"unknown", "1", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = RadiusValue::encode(QString::fromLatin1(c.type), QString::fromLatin1(c.text));
        if (!c.hex) {
            EXPECT_FALSE(v) << c.type << " " << c.text;
            continue;
        }
        ASSERT_TRUE(v) << c.type << " " << c.text;
        EXPECT_EQ(v->toHex(), QByteArray(c.hex)) << c.type << " " << c.text;
    }
    // An integer comparison ignores the spaces around the text, and a string comparison is
    // case-sensitive.
    EXPECT_TRUE(RadiusValue::matches("integer", " 15 ", hex("0000000f")));
    EXPECT_FALSE(RadiusValue::matches("string", "Abc", "abc"));
}

TEST(TokenChallenges, AStateIsTakenOnceByItsUserAndNasBeforeItLapses)
{
    TokenChallenges c(1000);
    constexpr quint32 Nas = 0x7f000001, OtherNas = 0x7f000005;
    // The last argument is the time of opening; with a lifetime of 1000 a state can be taken at
    // 999 but not at 1000.
    const QByteArray s = c.open("ann", Nas, "12345678", 0);
    QString challenge;
    EXPECT_FALSE(c.take(s, "bob", Nas, 10, &challenge));  // and it is gone: replay by anyone fails
    EXPECT_FALSE(c.take(s, "ann", Nas, 10, &challenge));
    const QByteArray s2 = c.open("ann", Nas, "87654321", 0);
    EXPECT_TRUE(c.take(s2, "ann", Nas, 999, &challenge));
    EXPECT_EQ(challenge, "87654321");
    EXPECT_FALSE(c.take(s2, "ann", Nas, 999, &challenge));
    const QByteArray s3 = c.open("ann", Nas, "1", 0);
    EXPECT_FALSE(c.take(s3, "ann", Nas, 1000, &challenge));
    const QByteArray s4 = c.open("ann", Nas, "2", 0);
    EXPECT_FALSE(c.take(s4, "ann", OtherNas, 10, &challenge)) << "another NAS";
    // A fresh challenge is 8 characters long.
    EXPECT_EQ(TokenChallenges::newChallenge().size(), 8);
}

TEST(RadiusReplyCache, AnAnswerIsFoundAgainUntilItLapsesOrMuchNewerOnesPushItOut)
{
    const QByteArray auth(16, 'a');
    // The key combines a NAS address, a port, an identifier and the request authenticator.
    const QByteArray first = RadiusReplyCache::key(0x7f000001, 1000, 7, auth);
    constexpr qint64 Life = RadiusReplyCache::LifetimeMs;
    constexpr int Max = RadiusReplyCache::MaxEntries;
    const struct {
        const char* what;
        qint64 askedAfterMs;  // since the answer was stored
        int newerAnswers;     // stored between
        bool found;
    } cases[] = {
        {"at once", 0, 0, true},
        {"just before it lapses", Life - 1, 0, true},
        {"when it lapses", Life, 0, false},
        {"after a generation's worth of newer answers", 1, Max / 2, true},
        {"after the entries' worth of newer answers", 1, Max, false},
        {"after newer answers a lifetime later", Life - 1, 1, true},
    };
    for (const auto& c : cases) {
        RadiusReplyCache cache;
        const qint64 t0 = 1000000;
        cache.store(first, "answer", t0);
        for (int i = 0; i < c.newerAnswers; ++i)
            cache.store(RadiusReplyCache::key(0x7f000002, quint16(i), quint8(i), auth), "other",
                        t0 + (c.newerAnswers == 1 ? Life : 0));
        const auto got = cache.find(first, t0 + c.askedAfterMs);
        EXPECT_EQ(got.has_value(), c.found) << c.what;
        if (got) {
            EXPECT_EQ(*got, "answer") << c.what;
        }
    }
}

TEST(RadiusClients, BlockedEntriesMatchAddressesSubnetsAndPrefixes)
{
    RadiusClients c;
    // The list mixes unusable entries in, an empty one and one that is not an address, which
    // setBlocked must ignore. Spaces around an entry are trimmed.
    c.setBlocked({"192.0.2.7", "10.1.0.0/16", "172.16.*", "not an address", "", " 198.51.100.1 "});
    const struct {
        const char* source;
        bool blocked;
    } cases[] = {
        {"192.0.2.7", true},   {"192.0.2.8", false},  {"10.1.200.3", true}, {"10.2.0.1", false},
        {"172.16.9.9", true},  {"172.160.0.1", false}, {"172.17.0.1", false}, {"198.51.100.1", true},
    };
    for (const auto& k : cases) EXPECT_EQ(c.isBlocked(QHostAddress(k.source)), k.blocked) << k.source;

    // Client addresses are trimmed too, so the entry with a leading space is found below.
    c.setClients({{"127.0.0.1", "local", "s1"}, {" 192.0.2.1", "spaced", "s2"}, {"nonsense", "bad", "s3"}});
    RadiusClient found;
    ASSERT_TRUE(c.find(QHostAddress("192.0.2.1"), &found));
    EXPECT_EQ(found.secret, "s2");
    // An IPv4-mapped IPv6 source finds the IPv4 client.
    EXPECT_TRUE(c.find(QHostAddress("::ffff:127.0.0.1"), &found));
    EXPECT_FALSE(c.find(QHostAddress("127.0.0.2"), &found));
}
