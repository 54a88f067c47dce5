// DES: published vectors, OpenSSL on random keys and blocks, and the response
// text a token shows in each display format.
#include "OpenSslPeer.h"

#include "ECryptError.h"
#include "EConvertError.h"
#include "RandomTokenKey.h"
#include "TDescrypt.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Copies the first 8 bytes into a DES block; callers pass at least 8 bytes.
TDesBlock block(const QByteArray& bytes)
{
    TDesBlock b{};
    std::copy(bytes.begin(), bytes.begin() + 8, b.begin());
    return b;
}

QByteArray bytes(const TDesBlock& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), 8);
}

struct DesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

class DesPublished : public ::testing::TestWithParam<DesVector> {};

// Checks the DES primitive in both directions on each published row, deciphering the computed
// block back to the plain text.
TEST_P(DesPublished, EncryptDirectionGivesThePublishedBlock)
{
    const DesVector& v = GetParam();
    const TDesBlock key = block(QByteArray::fromHex(v.key));
    const TDesBlock cipher = TDescrypt::DesBlock(block(QByteArray::fromHex(v.plain)), key, TDesDirection::Encrypt);
    EXPECT_EQ(bytes(cipher).toHex().toUpper(), QByteArray(v.cipher));
    EXPECT_EQ(bytes(TDescrypt::DesBlock(cipher, key, TDesDirection::Decrypt)).toHex().toUpper(), QByteArray(v.plain));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesPublished,
    ::testing::Values(DesVector{"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
                      DesVector{"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
                      DesVector{"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
                      // Variable plain text and variable key tables.
                      DesVector{"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
                      DesVector{"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
                      DesVector{"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
                      DesVector{"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"}));

// Runs 300 random key and block pairs through DES in both directions against OpenSSL. The random
// keys carry arbitrary parity bits.
TEST(DesCrossCheck, MatchesOpenSslOnRandomKeysAndBlocksInBothDirections)
{
    std::mt19937 random(8);
    for (int round = 0; round < 300; ++round) {
        const QByteArray key = randomBytes(random, 8);
        const QByteArray input = randomBytes(random, 8);
        SCOPED_TRACE(key.toHex().toStdString() + " / " + input.toHex().toStdString());
        ASSERT_EQ(bytes(TDescrypt::DesBlock(block(input), block(key), TDesDirection::Encrypt)),
                  OpenSslPeer::desEcb(key, input, true));
        ASSERT_EQ(bytes(TDescrypt::DesBlock(block(input), block(key), TDesDirection::Decrypt)),
                  OpenSslPeer::desEcb(key, input, false));
    }
}

TEST(Descrypt, ResultAndNextChallengeComeFromTheCipherBlock)
{
    std::mt19937 random(9);
    TDescrypt des;
    // ZeroBlock is off by default; once it is set, the zero block is enciphered and the challenge
    // is not used.
    EXPECT_FALSE(des.ZeroBlock);
    des.ZeroBlock = true;
    for (int round = 0; round < 100; ++round) {
        const QByteArray key = randomBytes(random, 8);
        // Keys alternate between lower-case and upper-case hex text, so the key text must be read
        // in either case.
        des.DESKey = QString::fromLatin1(round % 2 ? key.toHex() : key.toHex().toUpper());
        des.Calculate();
        const QByteArray out = OpenSslPeer::desEcb(key, QByteArray(8, '\0'), true);
        QString next;
        for (char b : out)
            next += QChar('0' + (b & 0x0F) % 10);
        // The default result is the first 4 cipher bytes as 8 upper-case hex digits.
        ASSERT_EQ(des.Result(), QString::fromLatin1(out.left(4).toHex().toUpper()));
        ASSERT_EQ(des.NextChallenge(), next);
    }
}

class DescryptZeroKey : public ::testing::TestWithParam<std::pair<int, const char*>> {};

// The zero key on the zero block enciphers to 8CA64DE9C1B123A7.
TEST_P(DescryptZeroKey, ShowsTheKeyCheckValueInEveryFormat)
{
    TDescrypt des;
    des.DESKey = QStringLiteral("0000000000000000");
    des.ZeroBlock = true;
    des.Challenge = QStringLiteral("ignored");
    // Types 0 to 3 repeat at 4 to 7; types 8 to 11 and the out-of-range 200 give plain hex.
    des.ResultType = TResultType(GetParam().first);
    des.Calculate();
    EXPECT_EQ(des.Result(), QString::fromLatin1(GetParam().second));
    // 8CA64DE9C1B123A7 byte by byte has low nibbles C, 6, D, 9, 1, 1, 3 and 7, which mod 10 give
    // 26391137.
    EXPECT_EQ(des.NextChallenge(), QStringLiteral("26391137"));
}

INSTANTIATE_TEST_SUITE_P(
    ResultTypes, DescryptZeroKey,
    ::testing::Values(std::make_pair(0, "8CA64DE9"), std::make_pair(1, "8CA-4DE9"), std::make_pair(2, "82064349"),
                      std::make_pair(3, "820-4349"), std::make_pair(4, "8CA64DE9"), std::make_pair(5, "8CA-4DE9"),
                      std::make_pair(6, "82064349"), std::make_pair(7, "820-4349"), std::make_pair(8, "8CA64DE9"),
                      std::make_pair(9, "8CA64DE9"), std::make_pair(10, "8CA64DE9"), std::make_pair(11, "8CA64DE9"),
                      std::make_pair(200, "8CA64DE9")),
    [](const auto& info) { return "Type" + std::to_string(info.param.first); });

class DescryptFormats : public ::testing::TestWithParam<std::pair<TResultType, const char*>> {};

TEST_P(DescryptFormats, FormatTheWorkedExample)
{
    // A decimal form replaces each hex digit by its value mod 10, so F (15) becomes 5, A becomes 0
    // and B becomes 1: 9F03A2B1 becomes 95030211. A tele form puts a dash in place of the fourth
    // character.
    EXPECT_EQ(TDescrypt::FormatResult(QStringLiteral("9F03A2B1"), GetParam().first),
              QString::fromLatin1(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Table, DescryptFormats,
                         ::testing::Values(std::make_pair(TResultType::FullHex, "9F03A2B1"),
                                           std::make_pair(TResultType::FullDec, "95030211"),
                                           std::make_pair(TResultType::ReducedDec, "95030211"),
                                           std::make_pair(TResultType::FullHexTele, "9F0-A2B1"),
                                           std::make_pair(TResultType::ReducedHexTele, "9F0-A2B1"),
                                           std::make_pair(TResultType::FullDecTele, "950-0211"),
                                           std::make_pair(TResultType::ReducedDecTele, "950-0211"),
                                           std::make_pair(TResultType::ThirdModelResponse, "9F03A2B1")));

class DescryptBadKey : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(DescryptBadKey, KeyTextThatIsNotSixteenHexDigitsIsAConversionError)
{
    TDescrypt des;
    des.ZeroBlock = true;
    // The key text is read in pairs, and the message quotes the first pair that is not two hex
    // digits.
    des.DESKey = QString::fromLatin1(GetParam().first);
    try {
        des.Calculate();
        FAIL() << "no error for " << GetParam().first;
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(GetParam().second));
    }
    // A failed calculation leaves Result empty.
    EXPECT_TRUE(des.Result().isEmpty());
}

// 13 digits leave a single 0 as the seventh pair, 14 leave an empty eighth pair, and an empty key
// fails on its first pair. A sign, as in -1, is not accepted.
INSTANTIATE_TEST_SUITE_P(Table, DescryptBadKey,
                         ::testing::Values(std::make_pair("ZZ00000000000000", "'ZZ' is not a valid integer value"),
                                           std::make_pair("00000000000000-1", "'-1' is not a valid integer value"),
                                           std::make_pair("0000000000000", "'0' is not a valid integer value"),
                                           std::make_pair("00000000000000", "'' is not a valid integer value"),
                                           std::make_pair("", "'' is not a valid integer value")));

TEST(Descrypt, ChallengeFillsTheBlockWithATerminatingZero)
{
    const QByteArray key = QByteArray::fromHex("0123456789ABCDEF");
    TDescrypt des;
    des.DESKey = QStringLiteral("0123456789abcdefFFFF");   // only the first 16 characters count
    // Each challenge fills the block from the start and the rest stays zero. Exactly 8 characters
    // fill the block with no zero left, and 9 do not fit.
    const struct {
        const char* challenge;
        QByteArray block;
    } cases[] = {
        {"", QByteArray(8, '\0')},
        {"1234", QByteArray("1234\0\0\0\0", 8)},
        {"1234567", QByteArray("1234567\0", 8)},
        {"12345678", QByteArray("12345678")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenge);
        des.Challenge = QString::fromLatin1(c.challenge);
        // ZeroBlock stays off here, so the challenge is what gets enciphered.
        des.Calculate();
        EXPECT_EQ(des.Result(), QString::fromLatin1(OpenSslPeer::desEcb(key, c.block, true).left(4).toHex().toUpper()));
    }
    des.Challenge = QStringLiteral("123456789");
    EXPECT_THROW(des.Calculate(), ECryptError);
}

} // namespace

namespace {

TEST(DesWeakKeys, AgreeWithOpenSslWhateverTheParityBits)
{
    std::mt19937 random(27);
    // These are the four weak and twelve semi-weak DES keys, written with odd parity.
    const char* weak[] = {"0101010101010101", "FEFEFEFEFEFEFEFE", "1F1F1F1F0E0E0E0E", "E0E0E0E0F1F1F1F1",
                          "01FE01FE01FE01FE", "FE01FE01FE01FE01", "1FE01FE00EF10EF1", "E01FE01FF10EF10E",
                          "01E001E001F101F1", "E001E001F101F101", "1FFE1FFE0EFE0EFE", "FE1FFE1FFE0EFE0E",
                          "011F011F010E010E", "1F011F010E010E01", "E0FEE0FEF1FEF1FE", "FEE0FEE0FEF1FEF1"};
    for (const char* hex : weak) {
        SCOPED_TRACE(hex);
        QByteArray key = QByteArray::fromHex(hex);
        for (char& b : key)
            b = char(b ^ (random() & 1));  // either parity
        EXPECT_TRUE(OpenSslPeer::desIsWeakKey(key));
        EXPECT_TRUE(TDescrypt::IsWeakKey(block(key)));
    }
    for (int i = 0; i < 2000; ++i) {
        QByteArray key = randomBytes(random, 8);
        if (i % 2)  // near misses: a weak key with one byte changed
            key = QByteArray::fromHex(weak[i % 16]), key[i % 8] = char(key[i % 8] ^ (2 << (i % 7)));
        // Even rounds use plain random keys; either way the verdict must match OpenSSL.
        EXPECT_EQ(TDescrypt::IsWeakKey(block(key)), OpenSslPeer::desIsWeakKey(key)) << key.toHex().constData();
    }
}

TEST(RandomTokenKey, SixteenUppercaseHexDigitsThatDiffer)
{
    QSet<QString> seen;
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{16}$"));
    for (int i = 0; i < 50; ++i) {
        const QString key = RandomTokenKey();
        EXPECT_TRUE(form.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    // A set size of 50 means no key repeated.
    EXPECT_EQ(seen.size(), 50);
}

}  // namespace
