#include "RadiusSecurity.h"

#include "RadiusPacket.h"
#include "TMD5.h"

namespace {
constexpr int BlockSize = 64;
constexpr int MaxPassword = 128;

QByteArray withAuthenticator(QByteArray packet, const QByteArray& authenticator)
{
    packet.replace(4, RadiusPacket::AuthenticatorSize, authenticator.left(RadiusPacket::AuthenticatorSize));
    return packet;
}

QByteArray zeroedMessageAuthenticator(QByteArray packet, int valueOffset)
{
    packet.replace(valueOffset, RadiusPacket::AuthenticatorSize, QByteArray(RadiusPacket::AuthenticatorSize, '\0'));
    return packet;
}
}  // namespace

QByteArray RadiusSecurity::hmacMd5(const QByteArray& key, const QByteArray& data)
{
    QByteArray k = key.size() > BlockSize ? TMD5::Digest(key) : key;
    k.append(BlockSize - k.size(), '\0');
    QByteArray inner(BlockSize, '\0'), outer(BlockSize, '\0');
    for (int i = 0; i < BlockSize; ++i) {
        inner[i] = char(k[i] ^ 0x36);
        outer[i] = char(k[i] ^ 0x5c);
    }
    return TMD5::Digest(outer + TMD5::Digest(inner + data));
}

RadiusSecurity::Check RadiusSecurity::checkRequest(const QByteArray& datagram, const RadiusPacket& decoded,
                                                   const QByteArray& secret)
{
    const int at = decoded.valueOffset(RadiusPacket::MessageAuthenticator);
    if (at < 0) return Check::Missing;
    const int length = (quint8(datagram[2]) << 8) | quint8(datagram[3]);
    const QByteArray packet = datagram.left(length);
    const QByteArray given = packet.mid(at, RadiusPacket::AuthenticatorSize);
    const QByteArray expected = hmacMd5(secret, zeroedMessageAuthenticator(packet, at));
    return equalBytes(given, expected) ? Check::Valid : Check::Invalid;
}

QByteArray RadiusSecurity::signResponse(RadiusPacket response, const QByteArray& requestAuthenticator,
                                        const QByteArray& secret)
{
    response.attributes.removeIf([](const RadiusAttribute& a) { return a.type == RadiusPacket::MessageAuthenticator; });
    response.attributes.prepend({RadiusPacket::MessageAuthenticator, QByteArray(RadiusPacket::AuthenticatorSize, '\0')});
    response.authenticator = requestAuthenticator;
    QByteArray wire = response.encode();
    const int at = response.valueOffset(RadiusPacket::MessageAuthenticator);
    wire.replace(at, RadiusPacket::AuthenticatorSize, hmacMd5(secret, wire));
    return withAuthenticator(wire, TMD5::Digest(wire + secret));
}

bool RadiusSecurity::verifyResponse(const QByteArray& datagram, const QByteArray& requestAuthenticator,
                                    const QByteArray& secret)
{
    RadiusPacket::DecodeError e;
    const auto p = RadiusPacket::decode(datagram, RadiusPacket::MaxSize, &e);
    if (!p) return false;
    const QByteArray packet = datagram.left((quint8(datagram[2]) << 8) | quint8(datagram[3]));
    const QByteArray asSent = withAuthenticator(packet, requestAuthenticator);
    if (!equalBytes(packet.mid(4, RadiusPacket::AuthenticatorSize), TMD5::Digest(asSent + secret))) return false;
    const int at = p->valueOffset(RadiusPacket::MessageAuthenticator);
    if (at < 0) return true;
    return equalBytes(packet.mid(at, RadiusPacket::AuthenticatorSize),
                      hmacMd5(secret, zeroedMessageAuthenticator(asSent, at)));
}

QByteArray RadiusSecurity::signRequest(RadiusPacket request, const QByteArray& secret, bool messageAuthenticator)
{
    request.attributes.removeIf([](const RadiusAttribute& a) { return a.type == RadiusPacket::MessageAuthenticator; });
    if (!messageAuthenticator) return request.encode();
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
    const int padded = qMax(16, (int(p.size()) + 15) / 16 * 16);
    p.append(padded - p.size(), '\0');
    QByteArray out(padded, '\0');
    QByteArray previous = requestAuthenticator;
    for (int i = 0; i < padded; i += 16) {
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
    QByteArray previous = requestAuthenticator;
    for (int i = 0; i < hidden.size(); i += 16) {
        const QByteArray b = TMD5::Digest(secret + previous);
        for (int j = 0; j < 16; ++j) out[i + j] = char(hidden[i + j] ^ b[j]);
        previous = hidden.mid(i, 16);
    }
    while (!out.isEmpty() && out.back() == '\0') out.chop(1);
    return out;
}

QByteArray RadiusSecurity::chapResponse(quint8 identifier, const QByteArray& password, const QByteArray& challenge)
{
    return TMD5::Digest(QByteArray(1, char(identifier)) + password + challenge);
}

bool RadiusSecurity::equalBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i) diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}
