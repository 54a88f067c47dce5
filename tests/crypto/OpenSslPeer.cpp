/*
 * Wraps OpenSSL's legacy Blowfish and DES block functions as reference ciphers for the tests,
 * taking and returning QByteArray. Each Blowfish entry point builds a fresh key schedule from the
 * raw key bytes and a fresh 8-byte IV copy, so calls share no state and every call starts its
 * chain from the given IV. The DES helpers read exactly the first 8 bytes of key and block, which
 * must therefore hold at least 8. Output has the input's length and no padding is added here, so
 * callers use zeroPadded wherever the cipher under test pads.
 */
#include "OpenSslPeer.h"

// The legacy cipher interface is deprecated in OpenSSL 3 but is exactly the
// raw block cipher needed here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>
#include <openssl/des.h>

namespace {
BF_KEY blowfishKey(const QByteArray& key)
{
    BF_KEY schedule;
    BF_set_key(&schedule, int(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    return schedule;
}

unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

QByteArray ivBlock(const QByteArray& iv)
{
    // Short IVs are extended with zero bytes and long ones are cut to 8: a 3-byte IV gets 5 zeros,
    // and a 10-byte IV loses its last 2.
    QByteArray block = iv.left(8);
    block.append(QByteArray(8 - block.size(), '\0'));
    return block;
}
} // namespace

namespace OpenSslPeer {

QByteArray zeroPadded(QByteArray data)
{
    while (data.size() % 8 != 0)
        data.append('\0');
    return data;
}

QByteArray blowfishEcb(const QByteArray& key, const QByteArray& data, bool encrypt)
{
    // The schedule is rebuilt on every call from the full key bytes, so different key lengths need
    // no other handling.
    const BF_KEY schedule = blowfishKey(key);
    QByteArray out(data.size(), '\0');
    for (int i = 0; i + 8 <= data.size(); i += 8)
        BF_ecb_encrypt(bytes(data) + i, bytes(out) + i, &schedule, encrypt ? BF_ENCRYPT : BF_DECRYPT);
    return out;
}

QByteArray blowfishCbc(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt)
{
    const BF_KEY schedule = blowfishKey(key);
    // OpenSSL advances the IV buffer it is given, so chaining runs on this local copy and the
    // caller's IV is left as passed.
    QByteArray chain = ivBlock(iv);
    QByteArray out(data.size(), '\0');
    BF_cbc_encrypt(bytes(data), bytes(out), long(data.size()), &schedule, bytes(chain),
                   encrypt ? BF_ENCRYPT : BF_DECRYPT);
    return out;
}

QByteArray blowfishCfb(const QByteArray& key, const QByteArray& iv, const QByteArray& data, bool encrypt)
{
    const BF_KEY schedule = blowfishKey(key);
    QByteArray chain = ivBlock(iv);
    QByteArray out(data.size(), '\0');
    // Feedback starts at offset 0 of the IV block, so each call begins a fresh 64-bit feedback
    // stream rather than continuing a previous one.
    int position = 0;
    BF_cfb64_encrypt(bytes(data), bytes(out), long(data.size()), &schedule, bytes(chain), &position,
                     encrypt ? BF_ENCRYPT : BF_DECRYPT);
    return out;
}

QByteArray desEcb(const QByteArray& key, const QByteArray& block, bool encrypt)
{
    DES_cblock keyBlock;
    DES_cblock input;
    DES_cblock output;
    std::copy(block.begin(), block.begin() + 8, input);
    std::copy(key.begin(), key.begin() + 8, keyBlock);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_ecb_encrypt(&input, &output, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    return QByteArray(reinterpret_cast<const char*>(output), 8);
}

bool desIsWeakKey(const QByteArray& key)
{
    DES_cblock keyBlock;
    std::copy(key.begin(), key.begin() + 8, keyBlock);
    DES_set_odd_parity(&keyBlock);  // OpenSSL's table holds the keys with odd parity
    return DES_is_weak_key(&keyBlock) == 1;
}

} // namespace OpenSslPeer
#pragma GCC diagnostic pop
