#pragma once

#include "TCrypto.h"

// Blowfish with 8-byte blocks. The key schedule follows the published
// algorithm, except that a key shorter than 8 or longer than 65 bytes is
// discarded and the cipher then runs on the initial tables alone; stored
// password values depend on that rule.
class TBlowFish : public TCrypto
{
public:
    explicit TBlowFish(QObject* parent = nullptr);
    ~TBlowFish() override;

    static constexpr int MinKeyLength = 8;
    static constexpr int MaxKeyLength = 65;

protected:
    void EncipherBlock() override;
    void DecipherBlock() override;
    void InitKey() override;

private:
    quint32 F(quint32 x) const
    {
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }
    void encipher(quint32& left, quint32& right) const;
    void decipher(quint32& left, quint32& right) const;
    // Runs the block buffer, read as two big-endian words, through one direction.
    void transformBlock(void (TBlowFish::*direction)(quint32&, quint32&) const);

    quint32 P[18];
    quint32 S[4][256];
};
