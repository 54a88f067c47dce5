/*
 * Computes the MD5 digest. MD5_Hash resets the component's context, streams the selected text,
 * array or file into Context::Update, and has Final write the 16 digest bytes into OutputArray.
 * Context keeps a 64-byte buffer and the running byte count, and calls transform each time a block
 * fills to mix it into four state words. Digest does the same for a single byte array with a local
 * context.
 */
#include "TMD5.h"

#include "ECryptError.h"

#include <QFile>
#include <cstring>

namespace {
// floor(abs(sin(i + 1)) * 2^32)
const quint32 T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// There is one row per round and one column per step within a group of four.
const int Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

quint32 rotateLeft(quint32 x, int n)
{
    // Callers only pass Shift values, which lie between 4 and 23, so neither shift ever reaches
    // 32.
    return (x << n) | (x >> (32 - n));
}
} // namespace

TMD5::TMD5(QObject* parent)
    : QObject(parent)
{
}

QByteArray TMD5::Digest(const QByteArray& bytes)
{
    Context c;
    c.Update(bytes.constData(), bytes.size());
    QByteArray out(DigestSize, Qt::Uninitialized);
    c.Final(reinterpret_cast<quint8*>(out.data()));
    return out;
}

void TMD5::MD5_Hash()
{
    m_context = Context();
    switch (InputType) {
    case TSourceType::SourceString: {
        const QByteArray bytes = InputString.toUtf8();
        // The length is set to the UTF-8 byte count, not the character count.
        InputLength = qint32(bytes.size());
        m_context.Update(bytes.constData(), bytes.size());
        break;
    }
    case TSourceType::SourceByteArray:
        // The range is checked before Update reads InputArray, so a negative or oversized length
        // never reads past the array.
        if (InputLength < 0 || InputLength > InputArray.size())
            throw ECryptError(QStringLiteral("The input length %1 does not fit the %2 bytes of the input array.")
                                  .arg(InputLength)
                                  .arg(InputArray.size()));
        m_context.Update(InputArray.constData(), InputLength);
        break;
    case TSourceType::SourceFile: {
        QFile file(InputFilePath);
        if (!file.open(QIODevice::ReadOnly))
            throw ECryptError(QStringLiteral("Cannot open the input file \"%1\": %2").arg(InputFilePath, file.errorString()));
        char chunk[4096];
        for (;;) {
            // read returns -1 on an error and 0 at the end of the file.
            const qint64 got = file.read(chunk, sizeof chunk);
            if (got < 0)
                throw ECryptError(QStringLiteral("Cannot read the input file \"%1\": %2").arg(InputFilePath, file.errorString()));
            if (got == 0)
                break;
            m_context.Update(chunk, got);
        }
        break;
    }
    }
    OutputArray.resize(DigestSize);
    m_context.Final(reinterpret_cast<quint8*>(OutputArray.data()));
}

TMD5::Context::Context()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
}

void TMD5::Context::Update(const void* data, qint64 count)
{
    const auto* bytes = static_cast<const quint8*>(data);
    while (count > 0) {
        // The buffer holds m_length % 64 pending bytes. For example, with 60 bytes buffered and 10
        // new ones, 4 bytes complete the block and are transformed, and the other 6 start the next
        // block.
        const int used = int(m_length % 64);
        const int take = int(qMin<qint64>(64 - used, count));
        std::memcpy(m_buffer + used, bytes, size_t(take));
        m_length += quint64(take);
        bytes += take;
        count -= take;
        if (used + take == 64)
            transform(m_buffer);
    }
}

void TMD5::Context::Final(quint8* digest)
{
    // The bit count is taken before the padding updates change m_length.
    const quint64 bits = m_length * 8;
    static const quint8 padding[64] = {0x80};
    const int used = int(m_length % 64);
    // Padding is one 0x80 byte and then zeros, up to 56 mod 64. When 56 bytes are already
    // buffered, 120 - 56 = 64 padding bytes are added as a whole extra block.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    quint8 lengthBytes[8];
    // The bit count is appended least significant byte first, and this last Update completes the
    // final block.
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = quint8(bits >> (8 * i));
    Update(lengthBytes, 8);

    for (int word = 0; word < 4; ++word)
        for (int i = 0; i < 4; ++i)
            digest[4 * word + i] = quint8(m_state[word] >> (8 * i));
}

void TMD5::Context::transform(const quint8* block)
{
    quint32 x[16];
    // Message words are read little-endian.
    for (int i = 0; i < 16; ++i)
        x[i] = quint32(block[4 * i]) | (quint32(block[4 * i + 1]) << 8) | (quint32(block[4 * i + 2]) << 16)
            | (quint32(block[4 * i + 3]) << 24);

    quint32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // One loop per round, so each step's function, word and shift are
    // constants the compiler can unroll: digests run per RADIUS packet.
    const auto step = [&](quint32 f, int k, int i, int shift) {
        const quint32 next = b + rotateLeft(a + f + x[k] + T[i], shift);
        a = d;
        d = c;
        c = b;
        b = next;
    };
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        step((b & c) | (~b & d), i, i, Shift[0][i % 4]);
#pragma GCC unroll 16
    for (int i = 16; i < 32; ++i)
        step((b & d) | (c & ~d), (5 * i + 1) % 16, i, Shift[1][i % 4]);
#pragma GCC unroll 16
    for (int i = 32; i < 48; ++i)
        step(b ^ c ^ d, (3 * i + 5) % 16, i, Shift[2][i % 4]);
#pragma GCC unroll 16
    for (int i = 48; i < 64; ++i)
        step(c ^ (b | ~d), (7 * i) % 16, i, Shift[3][i % 4]);
    // The block's result is added to the state, not stored over it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}
