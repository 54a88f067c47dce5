// Blowfish: the published vectors, the key length rule, padding, the chaining
// modes and file input, checked against OpenSSL on random input.
#include "OpenSslPeer.h"

#include "ECryptError.h"
#include "TBlowFish.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs one TBlowFish pass over a byte array with the given mode and IV, always with keepKey false
// so that any chain starts from the IV. InputLength is narrowed to quint16, which holds every
// length used in these tests, at most 4096.
QByteArray runBlowFish(const QByteArray& key, const QByteArray& data, bool encrypt,
                       TCipherMode mode = TCipherMode::ECBMode, const QByteArray& iv = {})
{
    TBlowFish cipher;
    cipher.CipherMode = mode;
    cipher.IVector = iv;
    cipher.setKey(key);
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.InputArray = data;
    cipher.InputLength = quint16(data.size());
    if (encrypt)
        cipher.Encipher(false);
    else
        cipher.Decipher(false);
    // Afterwards InputLength must equal the output size; for padded input, such as 5 bytes in ECB,
    // that is 8, so the cipher has to report the padded length there. EXPECT rather than ASSERT
    // lets the helper still return a value.
    EXPECT_EQ(cipher.InputLength, cipher.OutputArray.size());
    return cipher.OutputArray;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// An empty key falls under the length rule, so this is the cipher's unkeyed result, the reference
// for keys that are too short or too long.
QByteArray unkeyed(const QByteArray& data)
{
    return runBlowFish(QByteArray(), data, true);
}

// Hex strings are written in upper case because results are compared through toHex().toUpper().
struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The ECB table published with the algorithm.
const EcbVector PublishedEcb[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
};

class BlowFishPublishedEcb : public ::testing::TestWithParam<EcbVector> {};

// Each row is checked both ways: the plain block must encipher to the published block, and that
// block must decipher back.
TEST_P(BlowFishPublishedEcb, EnciphersToThePublishedBlockAndBack)
{
    const EcbVector& v = GetParam();
    EXPECT_EQ(runBlowFish(hex(v.key), hex(v.plain), true).toHex().toUpper(), QByteArray(v.cipher));
    EXPECT_EQ(runBlowFish(hex(v.key), hex(v.cipher), false).toHex().toUpper(), QByteArray(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Table, BlowFishPublishedEcb, ::testing::ValuesIn(PublishedEcb));

struct VariableKey {
    int length;          // bytes of the published key taken
    const char* cipher;  // published encipherment of FEDCBA9876543210
};

// The published variable-key-length table. Keys under 8 bytes fall under the
// length rule and run unkeyed instead.
const VariableKey PublishedKeyLengths[] = {
    {1, "F9AD597C49DB005E"},  {2, "E91D21C1D961A6D6"},  {3, "E9C2B70A1BC65CF3"},
    {4, "BE1E639408640F05"},  {5, "B39E44481BDB1E6E"},  {6, "9457AA83B1928C0D"},
    {7, "8BB77032F960629D"},  {8, "E87A244E2CC85E82"},  {9, "15750E7A4F4EC577"},
    {10, "122BA70B3AB64AE0"}, {11, "3A833C9AFFC537F6"}, {12, "9409DA87A90F6BF2"},
    {13, "884F80625060B8B4"}, {14, "1F85031C19E11968"}, {15, "79D9373A714CA34F"},
    {16, "93142887EE3BE15C"}, {17, "03429E838CE2D14B"}, {18, "A4299E27469FF67B"},
    {19, "AFD5AED1C1BC96A8"}, {20, "10851C0E3858DA9F"}, {21, "E6F51ED79B9DB21F"},
    {22, "64A6E14AFD36B46F"}, {23, "80C7D7D45A5479AD"}, {24, "05044B62FA52D080"},
};

class BlowFishKeyLengths : public ::testing::TestWithParam<VariableKey> {};

// The key is the first length bytes of the 24-byte published key; length 3 takes F0E1D2. From
// MinKeyLength on, the published block is required; below it, the result must differ from the
// published block and equal the unkeyed one.
TEST_P(BlowFishKeyLengths, FollowThePublishedTableFromEightBytesOn)
{
    const VariableKey& v = GetParam();
    const QByteArray key = hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677").left(v.length);
    const QByteArray plain = hex("FEDCBA9876543210");
    const QByteArray cipher = runBlowFish(key, plain, true);
    if (v.length >= TBlowFish::MinKeyLength) {
        EXPECT_EQ(cipher.toHex().toUpper(), QByteArray(v.cipher));
    } else {
        EXPECT_NE(cipher.toHex().toUpper(), QByteArray(v.cipher));
        EXPECT_EQ(cipher, unkeyed(plain));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BlowFishKeyLengths, ::testing::ValuesIn(PublishedKeyLengths));

struct KeyRule {
    int length;
    bool keyed;
};

class BlowFishKeyRule : public ::testing::TestWithParam<KeyRule> {};

// Keys of 8 to 65 bytes give the standard cipher; others the unkeyed tables.
TEST_P(BlowFishKeyRule, KeysOutsideEightToSixtyFiveBytesAreDiscarded)
{
    // Seeding from the length makes each case reproducible and gives each case different key and
    // data bytes.
    std::mt19937 random(GetParam().length);
    const QByteArray key = randomBytes(random, GetParam().length);
    const QByteArray plain = randomBytes(random, 32);
    const QByteArray cipher = runBlowFish(key, plain, true);
    if (GetParam().keyed)
        EXPECT_EQ(cipher, OpenSslPeer::blowfishEcb(key, plain, true));
    else
        EXPECT_EQ(cipher, unkeyed(plain));
    // Deciphering with the same key must restore the 32 bytes whether the key was used or
    // discarded.
    EXPECT_EQ(runBlowFish(key, cipher, false), plain);
}

// The cases sit on both sides of each edge, 7 and 8, then 65 and 66; the name generator labels
// them Length0 to Length72.
INSTANTIATE_TEST_SUITE_P(Boundaries, BlowFishKeyRule,
                         ::testing::Values(KeyRule{0, false}, KeyRule{1, false}, KeyRule{7, false},
                                           KeyRule{8, true}, KeyRule{56, true}, KeyRule{65, true},
                                           KeyRule{66, false}, KeyRule{72, false}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.length); });

// Runs 300 rounds with keys of 8 to 65 bytes, all in the keyed range, and 1 to 8 whole blocks, so
// no padding is involved. ASSERT stops at the first mismatch, and SCOPED_TRACE prints its key and
// data.
TEST(BlowFishCrossCheck, EcbMatchesOpenSslOnRandomKeysAndData)
{
    std::mt19937 random(1);
    for (int round = 0; round < 300; ++round) {
        const QByteArray key = randomBytes(random, randomInt(random, 8, 65));
        const QByteArray plain = randomBytes(random, 8 * randomInt(random, 1, 8));
        SCOPED_TRACE(key.toHex().toStdString() + " / " + plain.toHex().toStdString());
        const QByteArray cipher = runBlowFish(key, plain, true);
        ASSERT_EQ(cipher, OpenSslPeer::blowfishEcb(key, plain, true));
        ASSERT_EQ(runBlowFish(key, cipher, false), plain);
    }
}

class BlowFishChaining : public ::testing::TestWithParam<TCipherMode> {};

// CBC pads like ECB; CFB keeps the length. A second call with keepKey set
// continues the chain where the first left it.
TEST_P(BlowFishChaining, MatchesOpenSslInOneCallAndAcrossTwo)
{
    const TCipherMode mode = GetParam();
    const bool cfb = mode == TCipherMode::CFBMode;
    std::mt19937 random(2);
    for (int round = 0; round < 100; ++round) {
        const QByteArray key = randomBytes(random, randomInt(random, 8, 65));
        // IVs of 0 to 10 bytes require the cipher to treat a short or long IV the way ivBlock
        // does: zero-filled, or cut to 8 bytes.
        const QByteArray iv = randomBytes(random, randomInt(random, 0, 10));
        // Data of 0 to 100 bytes includes the empty input and lengths that are not whole blocks.
        const QByteArray plain = randomBytes(random, randomInt(random, 0, 100));
        // The CBC reference gets the zero-padded data the cipher produces; CFB works on any length
        // and gets the data unpadded.
        const QByteArray padded = cfb ? plain : OpenSslPeer::zeroPadded(plain);
        const QByteArray expected = cfb ? OpenSslPeer::blowfishCfb(key, iv, padded, true)
                                        : OpenSslPeer::blowfishCbc(key, iv, padded, true);
        SCOPED_TRACE(round);
        ASSERT_EQ(runBlowFish(key, plain, true, mode, iv), expected);
        // Deciphering returns the padding too, so the result is compared with padded rather than
        // plain.
        ASSERT_EQ(runBlowFish(key, expected, false, mode, iv), padded);

        // Split after a whole number of blocks (CBC) or anywhere (CFB).
        const int split = cfb ? randomInt(random, 0, int(padded.size()))
                              : 8 * randomInt(random, 0, int(padded.size() / 8));
        // A second object drives the split run. The first Encipher, with keepKey false, starts
        // from the IV; the second, with keepKey true, must carry on the chain so the two outputs
        // join into the one-call ciphertext. With 24 padded CBC bytes the split is 0, 8, 16 or 24,
        // so an empty first or second part must also work.
        TBlowFish cipher;
        cipher.CipherMode = mode;
        cipher.IVector = iv;
        cipher.setKey(key);
        cipher.InputType = TSourceType::SourceByteArray;
        cipher.InputArray = padded.left(split);
        cipher.InputLength = quint16(split);
        cipher.Encipher(false);
        QByteArray joined = cipher.OutputArray;
        cipher.InputArray = padded.mid(split);
        cipher.InputLength = quint16(padded.size() - split);
        cipher.Encipher(true);
        joined += cipher.OutputArray;
        ASSERT_EQ(joined, expected);
    }
}

// The name generator labels the two instances CBC and CFB.
INSTANTIATE_TEST_SUITE_P(Modes, BlowFishChaining, ::testing::Values(TCipherMode::CBCMode, TCipherMode::CFBMode),
                         [](const auto& info) {
                             return std::string(info.param == TCipherMode::CBCMode ? "CBC" : "CFB");
                         });

class BlowFishPadding : public ::testing::TestWithParam<int> {};

// ECB input is padded with zero bytes up to the next whole block, and never
// by a block of its own.
TEST_P(BlowFishPadding, PadsWithZeroBytesToWholeBlocks)
{
    // The same seed for every length gives the same key each time, so results differ only by the
    // data length.
    std::mt19937 random(3);
    const QByteArray key = randomBytes(random, 16);
    const QByteArray plain = randomBytes(random, GetParam());
    const QByteArray cipher = runBlowFish(key, plain, true);
    // Lengths round up to the next multiple of 8: 0 stays 0, 1 and 7 become 8, 8 stays 8, and 9
    // becomes 16.
    EXPECT_EQ(cipher.size(), (GetParam() + 7) / 8 * 8);
    EXPECT_EQ(cipher, OpenSslPeer::blowfishEcb(key, OpenSslPeer::zeroPadded(plain), true));
}

// 4096 is the longest length listed; the 4097-character text in InputThatDoesNotFitIsRefused is
// refused.
INSTANTIATE_TEST_SUITE_P(Lengths, BlowFishPadding, ::testing::Values(0, 1, 7, 8, 9, 255, 256, 4095, 4096));

TEST(BlowFishInput, TextIsEncipheredAsItsUtf8Bytes)
{
    // Grüße, € is 8 characters but 12 UTF-8 bytes, padded to 16. The key schlüssel is 9 characters
    // and 10 UTF-8 bytes, inside the keyed range, so both key and text are expected to be taken as
    // UTF-8.
    const QString text = QStringLiteral("Grüße, €");
    TBlowFish cipher;
    cipher.setKey(QStringLiteral("schlüssel"));
    cipher.InputType = TSourceType::SourceString;
    cipher.InputString = text;
    cipher.Encipher(false);
    EXPECT_EQ(cipher.OutputArray, OpenSslPeer::blowfishEcb(QStringLiteral("schlüssel").toUtf8(),
                                                           OpenSslPeer::zeroPadded(text.toUtf8()), true));
}

TEST(BlowFishInput, InputThatDoesNotFitIsRefused)
{
    TBlowFish cipher;
    cipher.setKey(QByteArray("abcdefgh"));

    // Three refusals on the same object: text of 4097 characters; an InputLength of 11 over a
    // 10-byte array, in both directions; and an InputLength of 4104 even though the array holds
    // 5000 bytes.
    cipher.InputType = TSourceType::SourceString;
    cipher.InputString = QString(4097, 'x');
    EXPECT_THROW(cipher.Encipher(false), ECryptError);

    cipher.InputType = TSourceType::SourceByteArray;
    cipher.InputArray = QByteArray(10, 'x');
    cipher.InputLength = 11;
    EXPECT_THROW(cipher.Encipher(false), ECryptError);
    EXPECT_THROW(cipher.Decipher(false), ECryptError);

    cipher.InputArray = QByteArray(5000, 'x');
    cipher.InputLength = 4104;
    EXPECT_THROW(cipher.Encipher(false), ECryptError);
}

TEST(BlowFishInput, TextIsNeverDeciphered)
{
    TBlowFish cipher;
    cipher.setKey(QByteArray("abcdefgh"));
    cipher.InputType = TSourceType::SourceString;
    cipher.InputString = QStringLiteral("12345678");
    cipher.OutputArray = "untouched";
    // Deciphering text input must neither throw nor write OutputArray, which keeps the marker
    // string.
    cipher.Decipher(false);
    EXPECT_EQ(cipher.OutputArray, QByteArray("untouched"));
}

TEST(BlowFishInput, KeepsItsOwnCopyOfTheKey)
{
    QByteArray key("abcdefghij");
    TBlowFish cipher;
    cipher.setKey(key);
    // Overwriting the caller's array after setKey must not change the result, so the cipher has to
    // hold its own copy of the 10 key bytes.
    key.fill('z');
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.InputArray = QByteArray(8, '\0');
    cipher.InputLength = 8;
    cipher.Encipher(false);
    EXPECT_EQ(cipher.OutputArray, OpenSslPeer::blowfishEcb("abcdefghij", QByteArray(8, '\0'), true));
}

TEST(BlowFishFiles, EnciphersAndDeciphersAcrossBufferChunks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(4);
    const QByteArray key = randomBytes(random, 20);
    // Two whole buffers plus 1811 bytes means the file spans three reads, and its odd total length
    // means the last block needs padding.
    const QByteArray plain = randomBytes(random, 2 * TCrypto::DataBufferSize + 1811);
    {
        QFile f(dir.filePath("plain"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
    TBlowFish cipher;
    cipher.setKey(key);
    cipher.InputType = TSourceType::SourceFile;
    cipher.InputFilePath = dir.filePath("plain");
    cipher.OutputFilePath = dir.filePath("cipher");
    cipher.Encipher(false);
    cipher.InputFilePath = dir.filePath("cipher");
    cipher.OutputFilePath = dir.filePath("back");
    // The deciphered file keeps the zero padding, hence the comparison with padded.
    cipher.Decipher(false);

    const auto read = [&](const char* name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray padded = OpenSslPeer::zeroPadded(plain);
    EXPECT_EQ(read("cipher"), OpenSslPeer::blowfishEcb(key, padded, true));
    EXPECT_EQ(read("back"), padded);

    cipher.InputFilePath = dir.filePath("missing");
    // A missing input file is an ECryptError.
    EXPECT_THROW(cipher.Encipher(false), ECryptError);

    // In place: the new contents replace the file only once it has all been read.
    cipher.InputFilePath = cipher.OutputFilePath = dir.filePath("back");
    cipher.Encipher(false);
    // back already holds whole blocks, so enciphering it in place adds no padding and must equal
    // the one-shot encipherment of padded.
    EXPECT_EQ(read("back"), OpenSslPeer::blowfishEcb(key, padded, true));
}

} // namespace
