/*
 * Implements Blowfish for TCrypto. InitKey derives the P and S tables from the key bytes, and
 * EncipherBlock and DecipherBlock run TCrypto's block buffer through sixteen Feistel rounds. The
 * tables start as copies of the initial tables. Each InitKey rebuilds them, and TCrypto calls
 * InitKey before a run unless the key is kept.
 */
#include "TBlowFish.h"

#include "BlowFishInitialTables.h"
#include "SecureZero.h"

#include <cstring>

namespace {
quint32 readBigEndian(const quint8* b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

void writeBigEndian(quint32 v, quint8* b)
{
    b[0] = quint8(v >> 24);
    b[1] = quint8(v >> 16);
    b[2] = quint8(v >> 8);
    b[3] = quint8(v);
}
} // namespace

TBlowFish::TBlowFish(QObject* parent)
    : TCrypto(8, parent)
{
    // An unkeyed cipher works on these initial tables as they are.
    std::memcpy(P, BlowFishInitialP, sizeof P);
    std::memcpy(S, BlowFishInitialS, sizeof S);
}

TBlowFish::~TBlowFish()
{
    // The tables are derived from the key.
    secureZero(P, sizeof P);
    secureZero(S, sizeof S);
}

// Sixteen rounds, two per pass so that the halves need no swapping.
void TBlowFish::encipher(quint32& left, quint32& right) const
{
    quint32 l = left;
    quint32 r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i + 1];
        l ^= F(r);
    }
    l ^= P[16];
    r ^= P[17];
    left = r;
    right = l;
}

void TBlowFish::decipher(quint32& left, quint32& right) const
{
    quint32 l = left;
    quint32 r = right;
    // Uses the subkeys in reverse order, P[17] down to P[2], then P[1] and P[0] below, undoing
    // encipher step by step.
    for (int i = 17; i > 1; i -= 2) {
        l ^= P[i];
        r ^= F(l);
        r ^= P[i - 1];
        l ^= F(r);
    }
    l ^= P[1];
    r ^= P[0];
    left = r;
    right = l;
}

void TBlowFish::transformBlock(void (TBlowFish::*direction)(quint32&, quint32&) const)
{
    quint8* block = blockBuffer();
    quint32 l = readBigEndian(block);
    quint32 r = readBigEndian(block + 4);
    (this->*direction)(l, r);
    writeBigEndian(l, block);
    writeBigEndian(r, block + 4);
}

void TBlowFish::EncipherBlock()
{
    transformBlock(&TBlowFish::encipher);
}

void TBlowFish::DecipherBlock()
{
    transformBlock(&TBlowFish::decipher);
}

void TBlowFish::InitKey()
{
    const int length = int(keyBytes().size());
    // A key outside 8 to 65 bytes is wiped, so the empty-key return below leaves the initial
    // tables in place.
    if (length < MinKeyLength || length > MaxKeyLength)
        discardKey();

    // The tables are reset first, so a repeated InitKey does not mix a new key into tables derived
    // from an old one.
    std::memcpy(P, BlowFishInitialP, sizeof P);
    std::memcpy(S, BlowFishInitialS, sizeof S);
    const QByteArray& key = keyBytes();
    if (key.isEmpty())
        return;

    const auto* k = reinterpret_cast<const quint8*>(key.constData());
    int j = 0;
    for (int i = 0; i < 18; ++i) {
        quint32 word = 0;
        for (int n = 0; n < 4; ++n)
            word = (word << 8) | k[(j + n) % length];
        P[i] ^= word;
        j = (j + 4) % length;
    }

    // Starting from l = r = 0, each encryption's output replaces the next pair of subkeys and then
    // every S-box entry in turn. Later entries are therefore computed with the already replaced
    // ones.
    quint32 l = 0;
    quint32 r = 0;
    for (int i = 0; i < 18; i += 2) {
        encipher(l, r);
        P[i] = l;
        P[i + 1] = r;
    }
    for (auto& box : S) {
        for (int i = 0; i < 256; i += 2) {
            encipher(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}
