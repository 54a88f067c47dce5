#pragma once
// One RADIUS packet (RFC 2865 section 3): code, identifier, the 16-byte
// authenticator and the attributes in their order. decode() never reads past
// the datagram and refuses what a server must silently discard.
#include "VendorLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct RadiusAttribute {
    quint8 type = 0;
    QByteArray value;  // 0 to 253 bytes
};

class RadiusPacket {
public:
    enum Code : quint8 {
        AccessRequest = 1,
        AccessAccept = 2,
        AccessReject = 3,
        AccountingRequest = 4,
        AccountingResponse = 5,
        AccessChallenge = 11,
        StatusServer = 12,  // RFC 5997
    };
    enum Attr : quint8 {
        UserName = 1,
        UserPassword = 2,
        ChapPassword = 3,
        NasIpAddress = 4,
        NasPort = 5,
        ReplyMessage = 18,
        State = 24,
        VendorSpecific = 26,
        SessionTimeout = 27,
        ProxyState = 33,
        ChapChallenge = 60,
        NasPortType = 61,
        MessageAuthenticator = 80,
    };
    enum class DecodeError {
        None,
        TooShort,            // fewer than 20 bytes, or fewer than the Length field says
        BadLength,           // Length field below 20 or above 4096
        TooLong,             // over the configured packet length limit
        AttributeTooShort,   // an attribute length below 2
        AttributeOverrun,    // an attribute runs past the packet's Length
        DuplicateMessageAuthenticator,
        BadMessageAuthenticator,  // a Message-Authenticator that is not 16 bytes
    };

    static constexpr int HeaderSize = 20;
    static constexpr int MaxSize = 4096;
    static constexpr int AuthenticatorSize = 16;
    static constexpr int MaxValueSize = 253;

    quint8 code = 0;
    quint8 identifier = 0;
    QByteArray authenticator = QByteArray(AuthenticatorSize, '\0');
    QList<RadiusAttribute> attributes;

    // Bytes past the Length field are padding and ignored. limit: the largest
    // datagram taken (the service's "PacketLength").
    static std::optional<RadiusPacket> decode(const QByteArray& datagram, int limit, DecodeError* error);
    static QString errorText(DecodeError e);

    // The packet on the wire as it stands (the Length field computed).
    // Values over 253 bytes are cut to 253.
    QByteArray encode() const;

    const RadiusAttribute* find(quint8 type) const;
    QByteArray value(quint8 type) const;  // empty when absent
    bool has(quint8 type) const { return find(type) != nullptr; }
    void add(quint8 type, const QByteArray& value) { attributes.append({type, value}); }
    // The Vendor-Specific values (RFC 2865 5.26) that carry one attribute of a vendor in its
    // layout: one, or with a continuation byte as many fragments as the value
    // needs. Nothing is cut: empty, with *why set, when it cannot be written.
    static QList<QByteArray> vendorSpecific(quint32 vendorId, const VendorLayout& layout, qint64 type,
                                            const QByteArray& value, QString* why);
    // The values of that attribute in this packet, fragments joined.
    QList<QByteArray> vendorValues(quint32 vendorId, const VendorLayout& layout, qint64 type) const;
    // One attribute inside a Vendor-Specific value; `more`: its value goes on
    // in the next fragment of the same type (a layout with a continuation byte).
    struct VendorPart {
        quint32 type = 0;
        QByteArray value;
        bool more = false;
    };
    // The vendor a Vendor-Specific value names; nullopt when too short to name one.
    static std::optional<quint32> vendorOf(const QByteArray& vsa);
    // The attributes one Vendor-Specific value carries, in order, read in the
    // vendor's layout; reading stops at the first that does not fit.
    static QList<VendorPart> vendorParts(const QByteArray& vsa, const VendorLayout& layout);
    // Byte offset in encode() of the value of the first attribute of that type; -1 when absent.
    int valueOffset(quint8 type) const;
};
