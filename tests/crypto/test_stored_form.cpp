// The stored form of password values: hexadecimal text, the length rule of
// the password, padding, and the texts that come back unchanged.
#include "OpenSslPeer.h"

#include "ECryptError.h"
#include "EConvertError.h"
#include "StoredForm.h"

#include <gtest/gtest.h>

namespace {

// The password is 13 characters, inside the 8 to 65 range, so values are enciphered with a real
// key.
const QString Password = QStringLiteral("radius-secret");

TEST(StoredFormHex, BytesBecomeUpperCaseDigitPairs)
{
    // Empty bytes give empty text, and all 256 byte values must come out as upper-case pairs.
    EXPECT_EQ(BytesToHex(QByteArray()), QString());
    EXPECT_EQ(BytesToHex(QByteArray::fromHex("00ff0a7b")), QStringLiteral("00FF0A7B"));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(BytesToHex(all), QString::fromLatin1(all.toHex().toUpper()));
}

struct HexCase {
    const char* text;
    const char* bytes;   // as hexadecimal
};

class StoredFormHexToBytes : public ::testing::TestWithParam<HexCase> {};

TEST_P(StoredFormHexToBytes, ReadsPairsInEitherCaseAndDropsAnOddDigit)
{
    // Pairs are read in either case, and a last odd character is dropped, as A, ABC and 12Z show.
    EXPECT_EQ(HexToBytes(QString::fromLatin1(GetParam().text)), QByteArray::fromHex(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFormHexToBytes,
                         ::testing::Values(HexCase{"", ""}, HexCase{"A", ""}, HexCase{"00FF", "00ff"},
                                           HexCase{"abCD", "abcd"}, HexCase{"ABC", "ab"},
                                           HexCase{"0123456789abcdefF", "0123456789abcdef"},
                                           // The odd last character is not looked at.
                                           HexCase{"12Z", "12"}));

class StoredFormBadHex : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(StoredFormBadHex, NamesThePairThatIsNotHexadecimal)
{
    try {
        // The message quotes the offending pair, so 000g names 0g and the UTF-8 text abéé names
        // éé. Signs and spaces count as not hexadecimal.
        HexToBytes(QString::fromUtf8(GetParam().first));
        FAIL() << "no error for " << GetParam().first;
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(GetParam().second));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFormBadHex,
                         ::testing::Values(std::make_pair("G0", "'G0' is not a valid integer value"),
                                           std::make_pair("000g", "'0g' is not a valid integer value"),
                                           std::make_pair("-1", "'-1' is not a valid integer value"),
                                           std::make_pair("+1", "'+1' is not a valid integer value"),
                                           std::make_pair(" 1", "' 1' is not a valid integer value"),
                                           std::make_pair("ab\xc3\xa9\xc3\xa9", "'éé' is not a valid integer value")));

class StoredFormLength : public ::testing::TestWithParam<std::pair<int, int>> {};

// 16 digits for every started group of 8 bytes, no block for a whole group.
TEST_P(StoredFormLength, SixteenDigitsPerStartedGroupOfEight)
{
    // n characters give ceil(n / 8) blocks of 16 digits: 9 gives 32, 8 gives 16, and 0 gives empty
    // text.
    const QString value(GetParam().first, 'v');
    const QString stored = EncryptAttributeValue(value, Password);
    EXPECT_EQ(stored.size(), GetParam().second);
    EXPECT_EQ(stored, stored.toUpper());
    // Reading back removes the zero padding.
    EXPECT_EQ(PlainAttributeValue(stored, Password), value);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFormLength,
                         ::testing::Values(std::make_pair(0, 0), std::make_pair(1, 16), std::make_pair(5, 16),
                                           std::make_pair(8, 16), std::make_pair(9, 32), std::make_pair(120, 240),
                                           std::make_pair(256, 512)));

TEST(StoredForm, MatchesBlowFishEcbOfTheZeroPaddedValue)
{
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        QString password;
        // Passwords of 8 to 65 printable ASCII characters stay in the keyed range. Values of 1 to
        // 120 characters from 32 to 126 hold no zero byte, so stripping the padding cannot cut
        // into the value.
        for (int n = randomInt(random, 8, 65); n > 0; --n)
            password += QChar(randomInt(random, 33, 126));
        QString value;
        for (int n = randomInt(random, 1, 120); n > 0; --n)
            value += QChar(randomInt(random, 32, 126));
        SCOPED_TRACE(password.toStdString() + " / " + value.toStdString());
        const QString stored = EncryptAttributeValue(value, password);
        // For ASCII, Latin-1 and UTF-8 bytes agree, so the reference gets the same key and data
        // bytes as the stored form.
        ASSERT_EQ(stored, QString::fromLatin1(OpenSslPeer::blowfishEcb(password.toLatin1(),
                                                                       OpenSslPeer::zeroPadded(value.toLatin1()), true)
                                                  .toHex()
                                                  .toUpper()));
        ASSERT_EQ(PlainAttributeValue(stored, password), value);
    }
}

TEST(StoredForm, AbcIsOneBlockThatDeciphersWithItsPadding)
{
    const QString stored = EncryptAttributeValue(QStringLiteral("abc"), Password);
    EXPECT_EQ(stored.size(), 16);
    EXPECT_EQ(stored, stored.toUpper());
    // DecryptAttributeValue returns the raw deciphered block with its padding, and
    // PlainAttributeValue strips that padding.
    EXPECT_EQ(DecryptAttributeValue(stored, Password), QByteArray("abc\0\0\0\0\0", 8));
    EXPECT_EQ(PlainAttributeValue(stored, Password), QStringLiteral("abc"));
    // An odd trailing digit is ignored; lower-case digits read alike.
    EXPECT_EQ(DecryptAttributeValue(stored + "7", Password), QByteArray("abc\0\0\0\0\0", 8));
    EXPECT_EQ(DecryptAttributeValue(stored.toLower(), Password), QByteArray("abc\0\0\0\0\0", 8));
}

struct PasswordRule {
    int length;
    enum { Plain, Unkeyed, Keyed } kind;
};

class StoredFormPassword : public ::testing::TestWithParam<PasswordRule> {};

// No password keeps plain text; a password of 1 to 7 or over 65 characters
// runs on the unkeyed tables, so all those give one and the same stored text.
TEST_P(StoredFormPassword, LengthDecidesHowTheValueIsStored)
{
    const QString value = QStringLiteral("s3cret!");
    const QString password(GetParam().length, 'k');
    const QString stored = EncryptAttributeValue(value, password);
    // Plain means the stored text equals the value. Unkeyed means it matches passwords of 7 and 66
    // characters, other lengths outside the range. Keyed means it must differ from the unkeyed
    // result and equal OpenSSL's.
    switch (GetParam().kind) {
    case PasswordRule::Plain:
        EXPECT_EQ(stored, value);
        break;
    case PasswordRule::Unkeyed:
        EXPECT_EQ(stored, EncryptAttributeValue(value, QString(7, 'x')));
        EXPECT_EQ(stored, EncryptAttributeValue(value, QString(66, 'y')));
        break;
    case PasswordRule::Keyed:
        EXPECT_NE(stored, EncryptAttributeValue(value, QString(7, 'x')));
        EXPECT_EQ(stored, QString::fromLatin1(OpenSslPeer::blowfishEcb(password.toLatin1(),
                                                                       OpenSslPeer::zeroPadded(value.toLatin1()), true)
                                                  .toHex()
                                                  .toUpper()));
        break;
    }
    // Every kind must read back to the value with the same password.
    EXPECT_EQ(PlainAttributeValue(stored, password), value);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, StoredFormPassword,
                         ::testing::Values(PasswordRule{0, PasswordRule::Plain}, PasswordRule{1, PasswordRule::Unkeyed},
                                           PasswordRule{7, PasswordRule::Unkeyed}, PasswordRule{8, PasswordRule::Keyed},
                                           PasswordRule{65, PasswordRule::Keyed},
                                           PasswordRule{66, PasswordRule::Unkeyed}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.length); });

TEST(StoredForm, TextThatIsNotCipherTextIsShownAsStored)
{
    // Written while no password was set, or damaged: shown as it is, no error.
    for (const QString& stored : {QStringLiteral("plainpass"), QStringLiteral("ABCDEFG!"), QStringLiteral("12 34"),
                                 QStringLiteral("пароль")}) {
        SCOPED_TRACE(stored.toStdString());
        // Text that is not cipher text comes back as its UTF-8 bytes with no error, although each
        // of these texts holds a pair that HexToBytes alone refuses.
        EXPECT_EQ(DecryptAttributeValue(stored, Password), stored.toUtf8());
        EXPECT_EQ(PlainAttributeValue(stored, Password), stored);
    }
}

TEST(StoredForm, EmptyPasswordKeepsEveryValueAsPlainText)
{
    const QString hexLooking = QStringLiteral("0123456789ABCDEF");
    // With no password, even hex-looking text is neither enciphered nor parsed, and no length
    // limit applies: 1000 characters pass.
    EXPECT_EQ(EncryptAttributeValue(hexLooking, QString()), hexLooking);
    EXPECT_EQ(DecryptAttributeValue(hexLooking, QString()), hexLooking.toUtf8());
    const QString longValue(1000, 'p');
    EXPECT_EQ(EncryptAttributeValue(longValue, QString()), longValue);
}

TEST(StoredForm, ValueTooLongForTheStoredFormIsRefused)
{
    // MaxEncryptedValueLength ASCII characters are that many bytes and fit; one more character is
    // refused.
    EXPECT_NO_THROW(EncryptAttributeValue(QString(MaxEncryptedValueLength, 'a'), Password));
    EXPECT_THROW(EncryptAttributeValue(QString(MaxEncryptedValueLength + 1, 'a'), Password), ECryptError);
    // The limit is on bytes: 129 two-byte characters do not fit.
    EXPECT_THROW(EncryptAttributeValue(QString(129, QChar(0x00E9)), Password), ECryptError);
}

TEST(StoredForm, NonAsciiValuesRoundTrip)
{
    const QString value = QStringLiteral("naïve€пароль");
    const QString stored = EncryptAttributeValue(value, QStringLiteral("clé secrète"));
    // naïve€пароль is 12 characters but 21 UTF-8 bytes, giving 3 blocks and 48 digits. The key clé
    // secrète is 13 UTF-8 bytes, so it is keyed.
    EXPECT_EQ(stored.size(), (value.toUtf8().size() + 7) / 8 * 16);
    EXPECT_EQ(PlainAttributeValue(stored, QStringLiteral("clé secrète")), value);
}

TEST(StoredForm, WrongPasswordGivesOtherBytesWithoutAnError)
{
    const QString stored = EncryptAttributeValue(QStringLiteral("abc"), Password);
    QByteArray plain;
    // ECB deciphers any block under any key, so a wrong password yields 8 other bytes rather than
    // an error.
    EXPECT_NO_THROW(plain = DecryptAttributeValue(stored, QStringLiteral("another-password")));
    EXPECT_EQ(plain.size(), 8);
    EXPECT_NE(plain, QByteArray("abc\0\0\0\0\0", 8));
}

} // namespace
