// MD5: the RFC 1321 suite, every padding boundary against Qt's digest, and the
// byte array and file inputs.
#include "OpenSslPeer.h"

#include "ECryptError.h"
#include "TMD5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Rfc1321Case {
    const char* input;
    const char* digest;
};

class MD5Rfc1321 : public ::testing::TestWithParam<Rfc1321Case> {};

TEST_P(MD5Rfc1321, DigestsTheTestSuiteAsPublished)
{
    TMD5 md5;
    md5.InputType = TSourceType::SourceString;
    // The inputs are ASCII, so the UTF-8 bytes digested are the characters themselves.
    md5.InputString = QString::fromLatin1(GetParam().input);
    md5.MD5_Hash();
    EXPECT_EQ(md5.OutputArray.toHex(), QByteArray(GetParam().digest));
    // After hashing text input, InputLength holds the number of bytes digested.
    EXPECT_EQ(md5.InputLength, int(qstrlen(GetParam().input)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MD5Rfc1321,
    ::testing::Values(Rfc1321Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Rfc1321Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Rfc1321Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Rfc1321Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Rfc1321Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Rfc1321Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                  "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Rfc1321Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                                  "0",
                                  "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(MD5, ByteArraysOfEveryLengthAroundTheBlockBoundaries)
{
    // Lengths 0 to 200 cross the padding limits at 55/56 and 64 twice over;
    // 24 bytes is the token key block.
    std::mt19937 random(6);
    for (int length = 0; length <= 200; ++length) {
        const QByteArray bytes = randomBytes(random, length);
        // Digest is checked on raw bytes against Qt's MD5 for each length; ASSERT stops at the
        // first failing length.
        ASSERT_EQ(TMD5::Digest(bytes), QCryptographicHash::hash(bytes, QCryptographicHash::Md5)) << length;
    }
}

TEST(MD5, ByteArrayInputTakesInputLengthBytes)
{
    TMD5 md5;
    md5.InputType = TSourceType::SourceByteArray;
    md5.InputArray = QByteArray("abc\0def", 7);
    // Only the first InputLength bytes count: 3 takes abc and gives the RFC digest, while 7
    // includes the zero byte and def.
    md5.InputLength = 3;
    md5.MD5_Hash();
    EXPECT_EQ(md5.OutputArray.toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));

    md5.InputLength = 7;
    md5.MD5_Hash();
    EXPECT_EQ(md5.OutputArray, QCryptographicHash::hash(QByteArray("abc\0def", 7), QCryptographicHash::Md5));

    // A negative length, or one beyond the 7-byte array, is an ECryptError.
    for (qint32 bad : {-1, 8}) {
        md5.InputLength = bad;
        EXPECT_THROW(md5.MD5_Hash(), ECryptError) << bad;
    }
}

TEST(MD5, TextIsDigestedAsUtf8)
{
    TMD5 md5;
    // InputType is left at its default, which must take InputString.
    md5.InputString = QStringLiteral("Grüße");
    md5.MD5_Hash();
    EXPECT_EQ(md5.OutputArray, QCryptographicHash::hash(QStringLiteral("Grüße").toUtf8(), QCryptographicHash::Md5));
}

TEST(MD5, FilesAreDigestedAcrossReadChunks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(7);
    // The content is three whole 4096-byte chunks and a 77-byte tail.
    const QByteArray content = randomBytes(random, 3 * 4096 + 77);
    QFile f(dir.filePath("input"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    // The file is closed so the content is flushed before hashing.
    f.close();

    TMD5 md5;
    md5.InputType = TSourceType::SourceFile;
    md5.InputFilePath = f.fileName();
    md5.MD5_Hash();
    EXPECT_EQ(md5.OutputArray, QCryptographicHash::hash(content, QCryptographicHash::Md5));

    md5.InputFilePath = dir.filePath("missing");
    // A missing file is an ECryptError.
    EXPECT_THROW(md5.MD5_Hash(), ECryptError);
}

} // namespace
