/*
 * Parses and builds RADIUS packets and the Vendor-Specific attributes inside them. decode() checks
 * the header's Length against the datagram and the configured limit, then walks the attributes,
 * keeping their order and values. encode() writes them back and computes the Length, and
 * valueOffset() repeats encode()'s layout so callers can find where a value lands in the bytes.
 * vendorSpecific() splits one vendor attribute into Vendor-Specific values in a VendorLayout, and
 * vendorParts()/vendorValues() read them back, joining fragments.
 */
#include "RadiusPacket.h"

#include <QString>

std::optional<RadiusPacket> RadiusPacket::decode(const QByteArray& datagram, int limit, DecodeError* error)
{
    // Sets *error only when a pointer was given, and always yields an empty optional, so each
    // check below is one return.
    auto fail = [error](DecodeError e) {
        if (error) *error = e;
        return std::optional<RadiusPacket>();
    };
    // Reset first so a caller reading *error after a successful decode sees None rather than a
    // stale value.
    if (error) *error = DecodeError::None;
    // The limit is checked before anything else, so an oversized datagram is reported as TooLong
    // even if its header is also bad.
    if (datagram.size() > limit) return fail(DecodeError::TooLong);
    if (datagram.size() < HeaderSize) return fail(DecodeError::TooShort);
    const auto* b = reinterpret_cast<const quint8*>(datagram.constData());
    // Length is big-endian in bytes 2 and 3; for example 0x00 0x26 gives 38.
    const int length = (b[2] << 8) | b[3];
    if (length < HeaderSize || length > MaxSize) return fail(DecodeError::BadLength);
    // From here on only the first length bytes are read; anything after them is left alone.
    if (length > datagram.size()) return fail(DecodeError::TooShort);

    RadiusPacket p;
    p.code = b[0];
    p.identifier = b[1];
    p.authenticator = datagram.mid(4, AuthenticatorSize);
    bool haveMessageAuthenticator = false;
    // Each attribute is a type byte, a length byte counting those two bytes, then the value. A
    // length of 2 means an empty value, and because len is at least 2 the loop always advances.
    for (int at = HeaderSize; at < length;) {
        if (length - at < 2) return fail(DecodeError::AttributeTooShort);
        const int type = b[at];
        const int len = b[at + 1];
        if (len < 2) return fail(DecodeError::AttributeTooShort);
        if (at + len > length) return fail(DecodeError::AttributeOverrun);
        // At most one Message-Authenticator is accepted, and its length byte must be 18 (2 + 16).
        if (type == MessageAuthenticator) {
            if (haveMessageAuthenticator) return fail(DecodeError::DuplicateMessageAuthenticator);
            if (len != 2 + AuthenticatorSize) return fail(DecodeError::BadMessageAuthenticator);
            haveMessageAuthenticator = true;
        }
        // The value is copied without its two header bytes. Since a length byte is at most 255, a
        // value is at most 253 bytes, so encode() reproduces the same offsets.
        p.attributes.append({quint8(type), datagram.mid(at + 2, len - 2)});
        at += len;
    }
    return p;
}

QString RadiusPacket::errorText(DecodeError e)
{
    switch (e) {
    case DecodeError::None: return QStringLiteral("no error");
    case DecodeError::TooShort: return QStringLiteral("packet shorter than its length");
    case DecodeError::BadLength: return QStringLiteral("packet length outside 20 to 4096");
    case DecodeError::TooLong: return QStringLiteral("packet longer than the packet length limit");
    case DecodeError::AttributeTooShort: return QStringLiteral("attribute length below 2");
    case DecodeError::AttributeOverrun: return QStringLiteral("attribute runs past the packet");
    case DecodeError::DuplicateMessageAuthenticator: return QStringLiteral("more than one Message-Authenticator");
    case DecodeError::BadMessageAuthenticator: return QStringLiteral("Message-Authenticator not 16 bytes");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

// The length bytes start as a placeholder. The authenticator is cut or zero-padded to 16 bytes,
// and each value is cut to 253. The first attribute that would take the packet past 4096 bytes
// ends the loop, so it and all later ones are left out.
QByteArray RadiusPacket::encode() const
{
    QByteArray out;
    out.reserve(HeaderSize + 64);
    out.append(char(code));
    out.append(char(identifier));
    out.append(2, '\0');
    out.append(authenticator.left(AuthenticatorSize));
    if (authenticator.size() < AuthenticatorSize) out.append(AuthenticatorSize - authenticator.size(), '\0');
    for (const RadiusAttribute& a : attributes) {
        const QByteArray v = a.value.left(MaxValueSize);
        if (out.size() + 2 + v.size() > MaxSize) break;
        out.append(char(a.type));
        out.append(char(v.size() + 2));
        out.append(v);
    }
    // Written last because the size is only known now; for example 20 + (2 + 5) = 27 gives 0x00
    // 0x1B.
    out[2] = char((out.size() >> 8) & 0xFF);
    out[3] = char(out.size() & 0xFF);
    return out;
}

const RadiusAttribute* RadiusPacket::find(quint8 type) const
{
    // Returns the first attribute of that type in packet order, pointing into attributes; it is
    // invalidated when the list changes.
    for (const RadiusAttribute& a : attributes)
        if (a.type == type) return &a;
    return nullptr;
}

QByteArray RadiusPacket::value(quint8 type) const
{
    const RadiusAttribute* a = find(type);
    return a ? a->value : QByteArray();
}

namespace {
constexpr int VendorIdSize = 4;
constexpr quint8 MoreFragments = 0x80;

// Appends the low `size` bytes of v, most significant first; v = 0x1234 with size 3 gives 00 12
// 34.
void appendNumber(QByteArray& out, quint32 v, int size)
{
    for (int i = size - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
}

// The inverse of appendNumber: reads `size` big-endian bytes.
quint32 readNumber(const quint8* p, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
}
}  // namespace

QList<QByteArray> RadiusPacket::vendorSpecific(quint32 vendorId, const VendorLayout& layout, qint64 type,
                                               const QByteArray& value, QString* why)
{
    // why is written only on the two failure paths, so it must be non-null there.
    if (!layout.holdsType(type)) {
        *why = QStringLiteral("number %1 does not fit the %2-byte type field of format %3")
                   .arg(type)
                   .arg(layout.typeSize)
                   .arg(layout.text());
        return {};
    }
    // Each fragment holds the 4-byte vendor id, the type field, the optional length field, the
    // optional flag byte, then the data. For a 1-byte type and 1-byte length with a flag byte,
    // header is 3 and room is 253 - 4 - 3 = 246.
    const int header = layout.typeSize + layout.lengthSize + (layout.continuation ? 1 : 0);
    const int room = MaxValueSize - VendorIdSize - header;
    if (value.size() > room && !layout.continuation) {
        *why = QStringLiteral("its value of %1 bytes is longer than the %2 bytes format %3 holds")
                   .arg(value.size())
                   .arg(room)
                   .arg(layout.text());
        return {};
    }
    QList<QByteArray> out;
    qsizetype at = 0;
    // A do-while, so an empty value still gives one fragment. A 500-byte value with room 246 gives
    // parts of 246, 246 and 8 bytes, the first two flagged as having more.
    do {
        const QByteArray part = value.mid(at, room);
        at += part.size();
        QByteArray v;
        v.reserve(VendorIdSize + header + part.size());
        appendNumber(v, vendorId, VendorIdSize);
        appendNumber(v, quint32(type), layout.typeSize);
        // The vendor length field counts its own header plus the data, but not the vendor id.
        if (layout.lengthSize) appendNumber(v, quint32(header + part.size()), layout.lengthSize);
        if (layout.continuation) v.append(char(at < value.size() ? MoreFragments : 0));
        v.append(part);
        out << v;
    } while (at < value.size());
    return out;
}

std::optional<quint32> RadiusPacket::vendorOf(const QByteArray& vsa)
{
    // Compares as nullopt, and so unequal to any vendor id, when fewer than 4 bytes are present.
    if (vsa.size() < VendorIdSize) return std::nullopt;
    return readNumber(reinterpret_cast<const quint8*>(vsa.constData()), VendorIdSize);
}

QList<RadiusPacket::VendorPart> RadiusPacket::vendorParts(const QByteArray& vsa, const VendorLayout& layout)
{
    QList<VendorPart> out;
    // Must match the header size vendorSpecific() uses for the same layout.
    const int header = layout.typeSize + layout.lengthSize + (layout.continuation ? 1 : 0);
    const auto* v = reinterpret_cast<const quint8*>(vsa.constData());
    for (int at = VendorIdSize; at + header <= vsa.size();) {
        // Without a length field, a part is taken to run to the end of the value, so at most one
        // part is read.
        const int len = layout.lengthSize ? int(readNumber(v + at + layout.typeSize, layout.lengthSize))
                                          : int(vsa.size()) - at;
        // A part too short for its own header, or one running past the value, ends reading; parts
        // before it are kept.
        if (len < header || at + len > vsa.size()) break;
        out.append({readNumber(v + at, layout.typeSize), vsa.mid(at + header, len - header),
                    layout.continuation && (v[at + header - 1] & MoreFragments)});
        at += len;
    }
    return out;
}

QList<QByteArray> RadiusPacket::vendorValues(quint32 vendorId, const VendorLayout& layout, qint64 type) const
{
    QList<QByteArray> out;
    if (!layout.holdsType(type)) return out;
    // Carried across Vendor-Specific attributes, so a value fragmented over several attributes is
    // rebuilt in packet order.
    bool continued = false;  // the last fragment said more follow
    for (const RadiusAttribute& a : attributes) {
        if (a.type != VendorSpecific || vendorOf(a.value) != vendorId) continue;
        for (const VendorPart& part : vendorParts(a.value, layout)) {
            if (part.type != quint32(type)) continue;
            if (continued && !out.isEmpty())
                out.last() += part.value;
            else
                out << part.value;
            continued = part.more;
        }
    }
    return out;
}

int RadiusPacket::valueOffset(quint8 type) const
{
    // Mirrors encode(): each earlier attribute takes 2 bytes plus its value cut to 253. The first
    // attribute's value therefore sits at offset 22.
    int at = HeaderSize;
    for (const RadiusAttribute& a : attributes) {
        if (a.type == type) return at + 2;
        at += 2 + int(qMin(a.value.size(), qsizetype(MaxValueSize)));
    }
    return -1;
}
