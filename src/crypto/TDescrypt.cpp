/*
 * Computes a hardware token's response for one DES key. Calculate turns the 16 hexadecimal
 * characters of DESKey into a key block and builds an input block from the challenge, or leaves it
 * all zero when ZeroBlock is set. It enciphers that block with DesBlock and keeps two results for
 * the accessors: a decimal next challenge made from all eight output bytes, and the formatted
 * hexadecimal text of the first four output bytes. DesBlock packs bytes into a 64-bit word, top
 * byte first, and moves bits with permute, which reads the 1-based position tables below.
 */
#include "TDescrypt.h"

#include "ECryptError.h"
#include "EConvertError.h"
#include "StoredForm.h"

namespace {
// Bit positions count from 1 at the most significant bit, as in the standard.
const quint8 InitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

const quint8 FinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

const quint8 Expansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

const quint8 Permutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

const quint8 PermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

const quint8 PermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

const quint8 Rotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

const quint8 SBoxes[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Picks bits of an inputBits-wide value by a table of 1-based positions.
template <size_t N>
quint64 permute(quint64 input, int inputBits, const quint8 (&table)[N])
{
    // The first table entry ends up as the top bit of the N-bit result. A position p is read by
    // shifting right by inputBits - p: position 1 of a 64-bit input shifts by 63 and gives the top
    // bit, and position 64 shifts by 0 and gives the lowest bit.
    quint64 output = 0;
    for (size_t i = 0; i < N; ++i)
        output = (output << 1) | ((input >> (inputBits - table[i])) & 1);
    return output;
}

quint64 toWord(const TDesBlock& block)
{
    // Byte 0 becomes the most significant byte, which matches bit 1 being the top bit of byte 0.
    quint64 word = 0;
    for (quint8 b : block)
        word = (word << 8) | b;
    return word;
}

TDesBlock fromWord(quint64 word)
{
    TDesBlock block;
    // This undoes toWord: the lowest byte of the word goes into the last array element.
    for (int i = 7; i >= 0; --i) {
        block[size_t(i)] = quint8(word);
        word >>= 8;
    }
    return block;
}

quint32 feistel(quint32 right, quint64 subKey)
{
    // The expansion gives 48 bits, and the subkey is 48 bits wide as well.
    const quint64 mixed = permute(right, 32, Expansion) ^ subKey;
    quint32 substituted = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 reads the top six bits, 47 to 42. Each later box reads the next six bits below.
        const int six = int((mixed >> (42 - 6 * box)) & 0x3F);
        // The two outer bits choose the row and the middle four choose the column. For six =
        // 0b100101 (37), row = 2|1 = 3 and column = (37>>1)&15 = 2.
        const int row = ((six >> 4) & 2) | (six & 1);
        const int column = (six >> 1) & 0x0F;
        substituted = (substituted << 4) | SBoxes[box][row * 16 + column];
    }
    return quint32(permute(substituted, 32, Permutation));
}

} // namespace

TDescrypt::TDescrypt(QObject* parent)
    : QObject(parent)
{
}

TDesBlock TDescrypt::DesBlock(const TDesBlock& input, const TDesBlock& key, TDesDirection direction)
{
    // The subkeys are rebuilt on every call, because nothing is cached between blocks.
    quint64 subKeys[16];
    // The 56 selected key bits are split into two 28-bit halves, c taking the top half and d the
    // bottom.
    const quint64 cd = permute(toWord(key), 64, PermutedChoice1);
    quint32 c = quint32(cd >> 28) & 0x0FFFFFFF;
    quint32 d = quint32(cd) & 0x0FFFFFFF;
    for (int round = 0; round < 16; ++round) {
        // Each half is rotated within 28 bits. The counts in Rotations add up to 28, so c and d
        // are back at their starting values after round 16.
        for (int n = 0; n < Rotations[round]; ++n) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        subKeys[round] = permute((quint64(c) << 28) | d, 56, PermutedChoice2);
    }

    const quint64 permuted = permute(toWord(input), 64, InitialPermutation);
    quint32 left = quint32(permuted >> 32);
    quint32 right = quint32(permuted);
    for (int round = 0; round < 16; ++round) {
        // Deciphering uses the same rounds with the subkeys in reverse order.
        const quint64 subKey = subKeys[direction == TDesDirection::Encrypt ? round : 15 - round];
        const quint32 next = left ^ feistel(right, subKey);
        left = right;
        right = next;
    }
    // The halves are put together as right then left, which undoes the swap made in the last round
    // before the final permutation.
    return fromWord(permute((quint64(right) << 32) | left, 64, FinalPermutation));
}

QString TDescrypt::FormatResult(const QString& hexText, TResultType type)
{
    QString text = hexText;
    bool decimal = false;
    bool telephone = false;
    // Full and Reduced types are formatted the same way here. The hex types and the four
    // other-model types leave the text unchanged.
    switch (type) {
    case TResultType::FullDec:
    case TResultType::ReducedDec:
        decimal = true;
        break;
    case TResultType::FullHexTele:
    case TResultType::ReducedHexTele:
        telephone = true;
        break;
    case TResultType::FullDecTele:
    case TResultType::ReducedDecTele:
        decimal = telephone = true;
        break;
    default:
        break;
    }
    if (decimal) {
        // Letters A to F become the digits 0 to 5, so "3B7F" becomes "3175".
        for (QChar& c : text)
            if (c >= 'A' && c <= 'F')
                c = QChar('0' + (c.unicode() - 'A'));
    }
    // The dash replaces the fourth character instead of being inserted, so "12345678" becomes
    // "123-5678".
    if (telephone && text.size() >= 4)
        text[3] = '-';
    return text;
}

bool TDescrypt::IsWeakKey(const TDesBlock& key)
{
    // FIPS 74: with these keys encryption is its own inverse (weak) or the
    // inverse of encryption under the pair's other key (semi-weak).
    static const TDesBlock kWeak[] = {
        {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
        {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E}, {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
        {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE}, {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
        {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1}, {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
        {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1}, {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
        {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE}, {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
        {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E}, {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
        {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE}, {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
    };
    for (const TDesBlock& weak : kWeak) {
        bool same = true;
        // Only the parity bit, the lowest bit of each byte, is masked out. A key byte of 0x00
        // therefore matches 0x01.
        for (size_t i = 0; i < key.size() && same; ++i) same = (key[i] & 0xFE) == (weak[i] & 0xFE);
        if (same) return true;
    }
    return false;
}

void TDescrypt::Calculate()
{
    // A key text shorter than 16 characters ends in an incomplete pair.
    const QString keyText = DESKey.left(16);
    // For 15 characters, size & ~1 is 14, so the single leftover character is the text that gets
    // reported.
    if (keyText.size() < 16)
        throw EConvertError::notAnInteger(keyText.mid(keyText.size() & ~1));
    const QByteArray keyBytes = HexToBytes(keyText);
    TDesBlock key;
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());

    TDesBlock input{};
    if (!ZeroBlock) {
        // The challenge and a terminating zero byte; an 8-byte challenge fills
        // the block, a longer one is refused, the rest of the block is zero.
        const QByteArray bytes = Challenge.toUtf8();
        // Only UTF-8 bytes are counted. A challenge of 8 characters with one non-ASCII character
        // is 9 bytes long and is refused.
        if (bytes.size() > int(input.size()))
            throw ECryptError(QStringLiteral("The challenge \"%1\" is longer than %2 characters.")
                                  .arg(Challenge)
                                  .arg(input.size()));
        std::copy(bytes.begin(), bytes.end(), input.begin());
    }

    const TDesBlock output = DesBlock(input, key, TDesDirection::Encrypt);

    m_nextChallenge.clear();
    // Each byte gives one digit: its low nibble, reduced by 10 when it is 10 or more. For example
    // 0x3C has low nibble 12, which gives '2'. That makes eight digits.
    for (quint8 b : output) {
        int digit = b & 0x0F;
        if (digit >= 10)
            digit -= 10;
        m_nextChallenge += QChar('0' + digit);
    }

    m_result = FormatResult(BytesToHex(output.data(), 4), ResultType);
}
