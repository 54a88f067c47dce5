/*
 * Computes and checks the RADIUS authenticators, Message-Authenticator (HMAC-MD5) and hidden
 * passwords. sharedSecret() pre-hashes a secret's HMAC key blocks once into a SharedSecret, and
 * the hmac() helper copies those contexts for each message. The request and response functions
 * rebuild the bytes each checksum was taken over, with the right authenticator placed at offsets 4
 * to 19. A SharedSecret also keeps the raw secret for the plain-MD5 authenticators.
 */
#include "RadiusSecurity.h"

#include "RadiusPacket.h"
#include "TMD5.h"

namespace {
constexpr int BlockSize = 64;
constexpr int MaxPassword = 128;

// Works on a copy, so the caller's datagram is not changed.
QByteArray withAuthenticator(QByteArray packet, const QByteArray& authenticator)
{
    packet.replace(4, RadiusPacket::AuthenticatorSize, authenticator.left(RadiusPacket::AuthenticatorSize));
    return packet;
}
}  // namespace

RadiusSecurity::SharedSecret RadiusSecurity::sharedSecret(const QByteArray& secret)
{
    SharedSecret s;
    s.bytes = secret;
    // A key longer than the 64-byte block is replaced by its MD5 digest, then zero-padded to 64
    // bytes, as HMAC requires.
    QByteArray k = secret.size() > BlockSize ? TMD5::Digest(secret) : secret;
    k.append(BlockSize - k.size(), '\0');
    quint8 inner[BlockSize], outer[BlockSize];
    for (int i = 0; i < BlockSize; ++i) {
        inner[i] = quint8(k[i] ^ 0x36);
        outer[i] = quint8(k[i] ^ 0x5c);
    }
    // Each context has absorbed only its padded key block, so every hmac() call copies it instead
    // of hashing the key again.
    s.inner.Update(inner, BlockSize);
    s.outer.Update(outer, BlockSize);
    return s;
}

namespace {
// HMAC-MD5 of data with the 16 bytes at zeroAt (if any) taken as zeros.
void hmac(const RadiusSecurity::SharedSecret& key, const char* data, int size, int zeroAt, quint8* out)
{
    // With zeroAt set, the 16 bytes there are hashed as zeros without touching the data. The
    // caller must ensure zeroAt + 16 <= size.
    TMD5::Context inner = key.inner;
    if (zeroAt < 0) {
        inner.Update(data, size);
    } else {
        static const char zeros[RadiusPacket::AuthenticatorSize] = {};
        inner.Update(data, zeroAt);
        inner.Update(zeros, RadiusPacket::AuthenticatorSize);
        inner.Update(data + zeroAt + RadiusPacket::AuthenticatorSize, size - zeroAt - RadiusPacket::AuthenticatorSize);
    }
    quint8 innerDigest[TMD5::DigestSize];
    inner.Final(innerDigest);
    TMD5::Context outer = key.outer;
    outer.Update(innerDigest, TMD5::DigestSize);
    outer.Final(out);
}
}  // namespace

QByteArray RadiusSecurity::hmacMd5(const SharedSecret& key, const QByteArray& data)
{
    QByteArray out(TMD5::DigestSize, Qt::Uninitialized);
    hmac(key, data.constData(), int(data.size()), -1, reinterpret_cast<quint8*>(out.data()));
    return out;
}

QByteArray RadiusSecurity::hmacMd5(const QByteArray& key, const QByteArray& data)
{
    return hmacMd5(sharedSecret(key), data);
}

RadiusSecurity::Check RadiusSecurity::checkRequest(const QByteArray& datagram, const RadiusPacket& decoded,
                                                   const QByteArray& secret)
{
    return checkRequest(datagram, decoded, sharedSecret(secret));
}

RadiusSecurity::Check RadiusSecurity::checkRequest(const QByteArray& datagram, const RadiusPacket& decoded,
                                                   const SharedSecret& secret)
{
    // decode() keeps values up to 253 bytes in wire order, so this offset is also the offset in
    // the datagram.
    const int at = decoded.valueOffset(RadiusPacket::MessageAuthenticator);
    if (at < 0) return Check::Missing;
    const int length = (quint8(datagram[2]) << 8) | quint8(datagram[3]);
    if (length > datagram.size() || at + RadiusPacket::AuthenticatorSize > length) return Check::Invalid;
    quint8 expected[TMD5::DigestSize];
    // Hashed over the first Length bytes with the request's own authenticator in place and the
    // Message-Authenticator value taken as zeros.
    hmac(secret, datagram.constData(), length, at, expected);
    return equalBytes(datagram.constData() + at, expected, TMD5::DigestSize) ? Check::Valid : Check::Invalid;
}

QByteArray RadiusSecurity::signResponse(RadiusPacket response, const QByteArray& requestAuthenticator,
                                        const QByteArray& secret)
{
    return signResponse(std::move(response), requestAuthenticator, sharedSecret(secret));
}

QByteArray RadiusSecurity::signResponse(RadiusPacket response, const QByteArray& requestAuthenticator,
                                        const SharedSecret& secret)
{
    // Any existing Message-Authenticator is dropped and a zeroed one put first, so its value lands
    // at offset 22.
    response.attributes.removeIf([](const RadiusAttribute& a) { return a.type == RadiusPacket::MessageAuthenticator; });
    response.attributes.prepend({RadiusPacket::MessageAuthenticator, QByteArray(RadiusPacket::AuthenticatorSize, '\0')});
    // The HMAC is computed with the Request Authenticator in the header, so it must be in place
    // before encoding.
    response.authenticator = requestAuthenticator;
    QByteArray wire = response.encode();
    const int at = response.valueOffset(RadiusPacket::MessageAuthenticator);
    auto* bytes = reinterpret_cast<quint8*>(wire.data());
    // The placeholder is already zero, so no bytes need skipping. It must be filled before the
    // Response Authenticator, which covers it.
    hmac(secret, wire.constData(), int(wire.size()), -1, bytes + at);
    // The Response Authenticator: MD5 over the packet with the Request Authenticator, then the secret.
    TMD5::Context md5;
    md5.Update(wire.constData(), wire.size());
    md5.Update(secret.bytes.constData(), secret.bytes.size());
    md5.Final(bytes + 4);
    return wire;
}

bool RadiusSecurity::checkAccountingRequest(const QByteArray& datagram, const SharedSecret& secret)
{
    if (datagram.size() < RadiusPacket::HeaderSize) return false;
    const int length = (quint8(datagram[2]) << 8) | quint8(datagram[3]);
    if (length < RadiusPacket::HeaderSize || length > datagram.size()) return false;
    const QByteArray packet = datagram.left(length);
    const QByteArray expected =
        TMD5::Digest(withAuthenticator(packet, QByteArray(RadiusPacket::AuthenticatorSize, '\0')) + secret.bytes);
    return equalBytes(packet.mid(4, RadiusPacket::AuthenticatorSize), expected);
}

QByteArray RadiusSecurity::signAccountingResponse(const RadiusPacket& response, const QByteArray& requestAuthenticator,
                                                  const SharedSecret& secret)
{
    QByteArray wire = withAuthenticator(response.encode(), requestAuthenticator);
    wire.replace(4, RadiusPacket::AuthenticatorSize, TMD5::Digest(wire + secret.bytes));
    return wire;
}

QByteArray RadiusSecurity::signAccountingRequest(RadiusPacket request, const QByteArray& secret)
{
    request.authenticator = QByteArray(RadiusPacket::AuthenticatorSize, '\0');
    QByteArray wire = request.encode();
    wire.replace(4, RadiusPacket::AuthenticatorSize, TMD5::Digest(wire + secret));
    return wire;
}

bool RadiusSecurity::verifyResponse(const QByteArray& datagram, const QByteArray& requestAuthenticator,
                                    const QByteArray& secret)
{
    RadiusPacket::DecodeError e;
    const auto p = RadiusPacket::decode(datagram, RadiusPacket::MaxSize, &e);
    if (!p) return false;
    // Safe to read the length because decode() succeeded; padding past Length is excluded from the
    // hash.
    const QByteArray packet = datagram.left((quint8(datagram[2]) << 8) | quint8(datagram[3]));
    const QByteArray asSent = withAuthenticator(packet, requestAuthenticator);
    if (!equalBytes(packet.mid(4, RadiusPacket::AuthenticatorSize), TMD5::Digest(asSent + secret))) return false;
    const int at = p->valueOffset(RadiusPacket::MessageAuthenticator);
    // A response without Message-Authenticator is accepted once its Response Authenticator
    // matches.
    if (at < 0) return true;
    quint8 expected[TMD5::DigestSize];
    hmac(sharedSecret(secret), asSent.constData(), int(asSent.size()), at, expected);
    return equalBytes(packet.constData() + at, expected, TMD5::DigestSize);
}

QByteArray RadiusSecurity::signRequest(RadiusPacket request, const QByteArray& secret, bool messageAuthenticator)
{
    request.attributes.removeIf([](const RadiusAttribute& a) { return a.type == RadiusPacket::MessageAuthenticator; });
    // Without a Message-Authenticator the packet goes out as encoded, with whatever authenticator
    // the caller set.
    if (!messageAuthenticator) return request.encode();
    // Appended last, so it takes the last offset. The HMAC is taken over the encoded packet while
    // the value is still zeros.
    request.add(RadiusPacket::MessageAuthenticator, QByteArray(RadiusPacket::AuthenticatorSize, '\0'));
    QByteArray wire = request.encode();
    const int at = request.valueOffset(RadiusPacket::MessageAuthenticator);
    wire.replace(at, RadiusPacket::AuthenticatorSize, hmacMd5(secret, wire));
    return wire;
}

QByteArray RadiusSecurity::hidePassword(const QByteArray& password, const QByteArray& secret,
                                        const QByteArray& requestAuthenticator)
{
    QByteArray p = password.left(MaxPassword);
    // The password is cut to 128 bytes and zero-padded to a multiple of 16, at least 16; 20 bytes
    // become 32.
    const int padded = qMax(16, (int(p.size()) + 15) / 16 * 16);
    p.append(padded - p.size(), '\0');
    QByteArray out(padded, '\0');
    QByteArray previous = requestAuthenticator;
    for (int i = 0; i < padded; i += 16) {
        // The first block is keyed by MD5(secret + Request Authenticator), and each later block by
        // MD5(secret + the previous hidden block).
        const QByteArray b = TMD5::Digest(secret + previous);
        for (int j = 0; j < 16; ++j) out[i + j] = char(p[i + j] ^ b[j]);
        previous = out.mid(i, 16);
    }
    return out;
}

QByteArray RadiusSecurity::revealPassword(const QByteArray& hidden, const QByteArray& secret,
                                          const QByteArray& requestAuthenticator, bool* ok)
{
    *ok = hidden.size() >= 16 && hidden.size() <= MaxPassword && hidden.size() % 16 == 0;
    if (!*ok) return QByteArray();
    QByteArray out(hidden.size(), '\0');
    const char* previous = requestAuthenticator.constData();
    for (int i = 0; i < hidden.size(); i += 16) {
        TMD5::Context md5;
        md5.Update(secret.constData(), secret.size());
        md5.Update(previous, i ? 16 : requestAuthenticator.size());
        quint8 b[TMD5::DigestSize];
        md5.Final(b);
        for (int j = 0; j < 16; ++j) out[i + j] = char(quint8(hidden[i + j]) ^ b[j]);
        previous = hidden.constData() + i;
    }
    while (!out.isEmpty() && out.back() == '\0') out.chop(1);
    return out;
}

QByteArray RadiusSecurity::chapResponse(quint8 identifier, const QByteArray& password, const QByteArray& challenge)
{
    // MD5 over the identifier byte, the password and the challenge.
    return TMD5::Digest(QByteArray(1, char(identifier)) + password + challenge);
}

bool RadiusSecurity::equalBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && equalBytes(a.constData(), b.constData(), int(a.size()));
}

bool RadiusSecurity::equalBytes(const void* a, const void* b, int size)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    unsigned char diff = 0;
    // Every byte is examined and differences are OR-ed together, so the loop never exits early at
    // the first mismatch.
    for (int i = 0; i < size; ++i) diff |= (unsigned char)(x[i] ^ y[i]);
    return diff == 0;
}
