#pragma once
// The cryptographic rules of RADIUS with MD5 from the project's crypto module:
// the Response Authenticator (RFC 2865 3), the Message-Authenticator
// (HMAC-MD5, RFC 3579 3.2), User-Password hiding (RFC 2865 5.2) and the CHAP
// response (RFC 1994 4.1).
#include "TMD5.h"

#include <QByteArray>

class RadiusPacket;

class RadiusSecurity {
public:
    enum class Check { Missing, Valid, Invalid };

    // A shared secret with the blocks HMAC-MD5 digests first under it (the
    // key XOR the inner and outer pads) digested once: a NAS's requests all
    // start from these.
    struct SharedSecret {
        QByteArray bytes;
        TMD5::Context inner, outer;
    };
    static SharedSecret sharedSecret(const QByteArray& secret);

    static QByteArray hmacMd5(const QByteArray& key, const QByteArray& data);
    static QByteArray hmacMd5(const SharedSecret& key, const QByteArray& data);

    // A request's Message-Authenticator against the datagram as received
    // (only the bytes up to its Length field count).
    static Check checkRequest(const QByteArray& datagram, const RadiusPacket& decoded, const QByteArray& secret);
    static Check checkRequest(const QByteArray& datagram, const RadiusPacket& decoded, const SharedSecret& secret);

    // The response on the wire: a Message-Authenticator inserted as its first
    // attribute, then the Response Authenticator over the whole packet.
    static QByteArray signResponse(RadiusPacket response, const QByteArray& requestAuthenticator,
                                   const QByteArray& secret);
    static QByteArray signResponse(RadiusPacket response, const QByteArray& requestAuthenticator,
                                   const SharedSecret& secret);
    // An Accounting-Request's Request Authenticator (RFC 2866 3): MD5 over the
    // packet with sixteen zero bytes in its place, then the secret.
    static bool checkAccountingRequest(const QByteArray& datagram, const SharedSecret& secret);
    // An Accounting-Response on the wire, with its Response Authenticator.
    static QByteArray signAccountingResponse(const RadiusPacket& response, const QByteArray& requestAuthenticator,
                                             const SharedSecret& secret);
    // An Accounting-Request signed as a NAS signs it.
    static QByteArray signAccountingRequest(RadiusPacket request, const QByteArray& secret);
    // A response's Response Authenticator and Message-Authenticator (a client's check).
    static bool verifyResponse(const QByteArray& datagram, const QByteArray& requestAuthenticator,
                               const QByteArray& secret);
    // A request signed as a NAS signs it: Message-Authenticator (when asked)
    // over the given Request Authenticator.
    static QByteArray signRequest(RadiusPacket request, const QByteArray& secret, bool messageAuthenticator);

    // The hidden User-Password for a password of up to 128 bytes.
    static QByteArray hidePassword(const QByteArray& password, const QByteArray& secret,
                                   const QByteArray& requestAuthenticator);
    // The password from a hidden value: trailing zero padding removed. Empty
    // optional-like result (ok false) for a value that is not 16 to 128 bytes
    // in whole blocks of 16.
    static QByteArray revealPassword(const QByteArray& hidden, const QByteArray& secret,
                                     const QByteArray& requestAuthenticator, bool* ok);

    // MD5(identifier, password, challenge).
    static QByteArray chapResponse(quint8 identifier, const QByteArray& password, const QByteArray& challenge);

    // Compares in time independent of where the two differ.
    static bool equalBytes(const QByteArray& a, const QByteArray& b);
    static bool equalBytes(const void* a, const void* b, int size);
};
