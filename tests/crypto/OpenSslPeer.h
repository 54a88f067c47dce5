#pragma once

// OpenSSL's Blowfish and DES, a reference implementation written elsewhere,
// to check our ciphers against on random input.

#include <QByteArray>
#include <random>

namespace OpenSslPeer {

// data must be whole blocks.
QByteArray blowfishEcb(const QByteArray& key, const QByteArray& data, bool encrypt);
QByteArray blowfishCbc(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt);
// Any length; full-block cipher feedback.
QByteArray blowfishCfb(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt);
// key and block of 8 bytes.
QByteArray desEcb(const QByteArray& key, const QByteArray& block, bool encrypt);
// One of DES's weak or semi-weak keys, parity bits ignored.
bool desIsWeakKey(const QByteArray& key);

// data zero-padded to whole 8-byte blocks.
QByteArray zeroPadded(QByteArray data);

} // namespace OpenSslPeer

// Random bytes for cross-checks, reproducible from the seed.
inline QByteArray randomBytes(std::mt19937& random, int count)
{
    QByteArray bytes(count, '\0');
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

inline int randomInt(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}
