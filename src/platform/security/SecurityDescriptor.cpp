/*
 * Converts security descriptors between the absolute form, whose parts are pointers to
 * caller-owned Sid and Acl objects, and the self-relative byte form. Incoming bytes go through
 * parse, which bounds-checks every offset and splits the bytes into a Parts value of separate byte
 * arrays; build lays a Parts value out again with fresh offsets. selectParts and mergeParts work
 * only on Parts values, while makeSelfRelative and makeAbsolute cross between the two forms.
 * Failures set the last error through LastError::fail and return false; successful checks put back
 * the last error they found.
 */
#include "SecurityDescriptor.h"

#include "LastError.h"
#include "SecurityBytes.h"
#include "SystemMessages.h"

using namespace SecurityBytes;

namespace {

// Every control bit that belongs to the discretionary list; takeParts moves these together with
// the list, so a merged list keeps its own presence, defaulted and inheritance flags.
constexpr quint16 kDaclBits = SecurityDescriptor::DaclPresent | SecurityDescriptor::DaclDefaulted
                              | SecurityDescriptor::DaclAutoInheritRequired
                              | SecurityDescriptor::DaclAutoInherited | SecurityDescriptor::DaclProtected;
// The same grouping for the system list, used the same way by takeParts.
constexpr quint16 kSaclBits = SecurityDescriptor::SaclPresent | SecurityDescriptor::SaclDefaulted
                              | SecurityDescriptor::SaclAutoInheritRequired
                              | SecurityDescriptor::SaclAutoInherited | SecurityDescriptor::SaclProtected;
// The only bits setControl lets a caller change; presence and defaulted bits change only through
// the part setters.
constexpr quint16 kInheritBits = SecurityDescriptor::DaclAutoInheritRequired
                                 | SecurityDescriptor::SaclAutoInheritRequired
                                 | SecurityDescriptor::DaclAutoInherited
                                 | SecurityDescriptor::SaclAutoInherited
                                 | SecurityDescriptor::DaclProtected | SecurityDescriptor::SaclProtected;

// A descriptor taken apart: each part's bytes, empty for none.
struct Parts {
    quint8 sbz1 = 0;
    // parse strips the bit and build adds it back, so takeParts can copy control bits without
    // disturbing it.
    quint16 control = 0;  // never carries SelfRelative here
    // An empty array means the part is absent; for a list whose present bit is set it also stands
    // for the null list, since build then leaves its offset at 0.
    QByteArray owner, group, sacl, dacl;
};

// Offset 0 means no identifier and leaves *out empty. Any other offset must lie past the 20-byte
// header and leave room for the identifier header; the Sid is built from everything after the
// offset and bytes() cuts it to its declared length, e.g. a count of 2 at offset 20 takes bytes 20
// to 35.
bool sidAt(const QByteArray& b, quint32 off, QByteArray* out)
{
    if (off == 0)
        return true;
    if (off < SecurityDescriptor::MinLength || quint64(off) + Sid::HeaderLength > quint64(b.size()))
        return false;
    const Sid s(b.mid(int(off)));
    if (!s.isValid())
        return false;
    *out = s.bytes();
    return true;
}

// A list is read only when its present bit is set; a present list at offset 0 is the null list and
// leaves *out empty. The 16-bit size field two bytes into the list decides how many bytes are
// taken, and it must not run past the end of b.
bool aclAt(const QByteArray& b, bool present, quint32 off, QByteArray* out)
{
    if (!present || off == 0)
        return true;
    // Rejects offsets inside the header and lists whose header would run past the end, before the
    // size field is read.
    if (off < SecurityDescriptor::MinLength || quint64(off) + Acl::HeaderLength > quint64(b.size()))
        return false;
    const quint32 size = u16(b.constData() + off + 2);
    if (quint64(off) + size > quint64(b.size()))
        return false;
    const Acl a = Acl::fromBytes(b.mid(int(off), int(size)));
    if (!a.isValid())
        return false;
    *out = a.bytes();
    return true;
}

// Accepts only revision 1 bytes carrying the SelfRelative bit and at least the 20-byte header,
// then follows the four offsets stored at 4, 8, 12 and 16. The result reaches *p only on success,
// so a failed parse leaves the caller's Parts untouched.
bool parse(const QByteArray& b, Parts* p)
{
    // Saved so that a successful parse leaves the last error as the caller had it.
    const quint32 saved = LastError::get();
    bool ok = b.size() >= int(SecurityDescriptor::MinLength)
              && quint8(b[0]) == SecurityDescriptor::Revision;
    // Read only once the length check has passed, so bytes 2 and 3 exist.
    const quint16 control = ok ? u16(b.constData() + 2) : 0;
    ok = ok && (control & SecurityDescriptor::SelfRelative);
    Parts parts;
    if (ok) {
        const char* h = b.constData();
        parts.sbz1 = quint8(b[1]);
        parts.control = control & ~quint16(SecurityDescriptor::SelfRelative);
        ok = sidAt(b, u32(h + 4), &parts.owner) && sidAt(b, u32(h + 8), &parts.group)
             && aclAt(b, control & SecurityDescriptor::SaclPresent, u32(h + 12), &parts.sacl)
             && aclAt(b, control & SecurityDescriptor::DaclPresent, u32(h + 16), &parts.dacl);
    }
    // Every failing check, whichever it is, reports InvalidSecurityDescr.
    if (!ok)
        return LastError::fail(SysErr::InvalidSecurityDescr);
    LastError::set(saved);
    *p = parts;
    return true;
}

QByteArray build(const Parts& p)
{
    // Zero-filled so an absent part keeps offset 0. Each present part is appended at the current
    // end, its offset being the size before the append: a 28-byte system list and a 16-byte owner
    // land at 20 and 48, for 64 bytes in all.
    QByteArray b(int(SecurityDescriptor::MinLength), '\0');
    b[0] = char(SecurityDescriptor::Revision);
    b[1] = char(p.sbz1);
    put16(b.data() + 2, quint16(p.control | SecurityDescriptor::SelfRelative));
    // Parts follow the header in the order system list, discretionary list, owner, group.
    auto place = [&b](const QByteArray& part, int headerAt) {
        if (part.isEmpty())
            return;
        put32(b.data() + headerAt, quint32(b.size()));
        b += part;
    };
    place(p.sacl, 12);
    place(p.dacl, 16);
    place(p.owner, 4);
    place(p.group, 8);
    return b;
}

// The parts information names, with their control bits, from src into base.
void takeParts(Parts& base, const Parts& src, quint32 information)
{
    // For each information bit set, base takes src's part bytes even when src has none, which
    // removes the part, and src's related control bits; base's other bits stay as they were.
    auto take = [&](quint32 info, QByteArray Parts::*part, quint16 bits) {
        if (!(information & info))
            return;
        base.*part = src.*part;
        base.control = quint16((base.control & ~bits) | (src.control & bits));
    };
    take(SecurityDescriptor::OwnerInformation, &Parts::owner, SecurityDescriptor::OwnerDefaulted);
    take(SecurityDescriptor::GroupInformation, &Parts::group, SecurityDescriptor::GroupDefaulted);
    take(SecurityDescriptor::SaclInformation, &Parts::sacl, kSaclBits);
    take(SecurityDescriptor::DaclInformation, &Parts::dacl, kDaclBits);
}

// Equals the size build would produce for p, since build appends exactly these parts to the
// header; unused bytes after the parts in the input are not counted.
quint32 partsLength(const Parts& p)
{
    return SecurityDescriptor::MinLength + p.owner.size() + p.group.size() + p.sacl.size()
           + p.dacl.size();
}

}  // namespace

// Resets every field, the part pointers included, so a reused descriptor drops its old parts.
bool SecurityDescriptor::initialize(quint32 revision)
{
    if (revision != Revision)
        return LastError::fail(SysErr::UnknownRevision);
    *this = SecurityDescriptor();
    m_revision = Revision;
    return true;
}

// A present list of nullptr passes as the null list, a list whose present bit is clear is not
// checked at all, and identifiers are checked only when their pointer is set.
bool SecurityDescriptor::isValid() const
{
    const quint32 saved = LastError::get();
    const bool ok = m_revision == Revision && !(m_control & SelfRelative)
                    && (!m_owner || m_owner->isValid()) && (!m_group || m_group->isValid())
                    && (!(m_control & DaclPresent) || !m_dacl || m_dacl->isValid())
                    && (!(m_control & SaclPresent) || !m_sacl || m_sacl->isValid());
    if (!ok)
        return LastError::fail(SysErr::InvalidSecurityDescr);
    LastError::set(saved);
    return true;
}

// Counts a list only when both its present bit and its pointer are set, the same rule
// makeSelfRelative uses when taking the parts.
quint32 SecurityDescriptor::length() const
{
    quint32 n = MinLength;
    if (m_owner)
        n += m_owner->length();
    if (m_group)
        n += m_group->length();
    if ((m_control & SaclPresent) && m_sacl)
        n += m_sacl->size();
    if ((m_control & DaclPresent) && m_dacl)
        n += m_dacl->size();
    return n;
}

bool SecurityDescriptor::setControl(quint16 bitsOfInterest, quint16 bitsToSet)
{
    if (m_revision != Revision)
        return LastError::fail(SysErr::UnknownRevision);
    // Fails for a bit outside the six inheritance bits in either mask; bits of bitsToSet outside
    // bitsOfInterest pass the check but are ignored. E.g. (DaclProtected, DaclProtected) sets
    // 0x1000 and (DaclProtected, 0) clears it.
    if ((bitsOfInterest | bitsToSet) & ~kInheritBits)
        return LastError::fail(SysErr::InvalidParameter);
    m_control = quint16((m_control & ~bitsOfInterest) | (bitsToSet & bitsOfInterest));
    return true;
}

namespace {

// The four parts share one way of being set and read: a slot, and their
// present and defaulted bits in the control word (the identifiers have no
// present bit; a set pointer is their presence).
template <typename T>
bool setPart(quint8 revision, quint16& control, T*& slot, bool present, T* value,
             quint16 presentBit, quint16 defaultedBit, bool defaulted)
{
    if (revision != SecurityDescriptor::Revision)
        return LastError::fail(SysErr::UnknownRevision);
    // Both bits are cleared first, so present or defaulted given as false clears them. For
    // identifiers presentBit is 0 and present is always true, so the slot takes value as given and
    // a nullptr value leaves no identifier.
    control &= ~quint16(presentBit | defaultedBit);
    slot = present ? value : nullptr;
    if (present)
        control |= quint16(presentBit | (defaulted ? defaultedBit : 0));
    return true;
}

// Each output pointer is optional and skipped when null; the slot is handed back even when its
// present bit is clear.
template <typename T>
bool getPart(quint8 revision, quint16 control, T* slot, T** out, bool* present,
             quint16 presentBit, bool* defaulted, quint16 defaultedBit)
{
    if (revision != SecurityDescriptor::Revision)
        return LastError::fail(SysErr::UnknownRevision);
    if (present)
        *present = control & presentBit;
    if (out)
        *out = slot;
    if (defaulted)
        *defaulted = control & defaultedBit;
    return true;
}

}  // namespace

bool SecurityDescriptor::setDacl(bool present, Acl* dacl, bool defaulted)
{
    return setPart(m_revision, m_control, m_dacl, present, dacl, DaclPresent, DaclDefaulted, defaulted);
}

bool SecurityDescriptor::getDacl(bool* present, Acl** dacl, bool* defaulted) const
{
    return getPart(m_revision, m_control, m_dacl, dacl, present, DaclPresent, defaulted, DaclDefaulted);
}

bool SecurityDescriptor::setSacl(bool present, Acl* sacl, bool defaulted)
{
    return setPart(m_revision, m_control, m_sacl, present, sacl, SaclPresent, SaclDefaulted, defaulted);
}

bool SecurityDescriptor::getSacl(bool* present, Acl** sacl, bool* defaulted) const
{
    return getPart(m_revision, m_control, m_sacl, sacl, present, SaclPresent, defaulted, SaclDefaulted);
}

bool SecurityDescriptor::setOwner(Sid* owner, bool defaulted)
{
    // Owner and group have no present bit, so 0 is passed and only the defaulted bit changes.
    return setPart(m_revision, m_control, m_owner, true, owner, 0, OwnerDefaulted, defaulted);
}

bool SecurityDescriptor::getOwner(Sid** owner, bool* defaulted) const
{
    return getPart(m_revision, m_control, m_owner, owner, nullptr, 0, defaulted, OwnerDefaulted);
}

bool SecurityDescriptor::setGroup(Sid* group, bool defaulted)
{
    return setPart(m_revision, m_control, m_group, true, group, 0, GroupDefaulted, defaulted);
}

bool SecurityDescriptor::getGroup(Sid** group, bool* defaulted) const
{
    return getPart(m_revision, m_control, m_group, group, nullptr, 0, defaulted, GroupDefaulted);
}

bool SecurityDescriptor::makeSelfRelative(char* buffer, quint32* bufferLength) const
{
    if (!bufferLength)
        return LastError::fail(SysErr::InvalidParameter);
    // An invalid descriptor fails with InvalidSecurityDescr before any length is reported, so a
    // size query on it does not end in InsufficientBuffer.
    if (!isValid())
        return false;
    Parts p;
    p.sbz1 = m_sbz1;
    p.control = m_control;
    if (m_owner)
        p.owner = m_owner->bytes();
    if (m_group)
        p.group = m_group->bytes();
    // Lists are written only when their present bit is set; a present list with no pointer stays
    // empty and build gives it offset 0.
    if ((m_control & SaclPresent) && m_sacl)
        p.sacl = m_sacl->bytes();
    if ((m_control & DaclPresent) && m_dacl)
        p.dacl = m_dacl->bytes();
    const QByteArray bytes = build(p);
    // A null buffer is the size query: the needed length comes back with InsufficientBuffer.
    if (!buffer || *bufferLength < quint32(bytes.size())) {
        *bufferLength = quint32(bytes.size());
        return LastError::fail(SysErr::InsufficientBuffer);
    }
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    *bufferLength = quint32(bytes.size());
    return true;
}

QByteArray SecurityDescriptor::toSelfRelative() const
{
    // The first call is expected to fail with InsufficientBuffer and report the length; any other
    // failure, such as an invalid descriptor, gives an empty result. build always yields at least
    // 20 bytes, so empty means failure.
    quint32 n = 0;
    if (!makeSelfRelative(nullptr, &n) && LastError::get() != SysErr::InsufficientBuffer)
        return QByteArray();
    QByteArray out(int(n), '\0');
    if (!makeSelfRelative(out.data(), &n))
        return QByteArray();
    return out;
}

bool SecurityDescriptor::makeAbsolute(const QByteArray& selfRelative, SecurityDescriptor* sd,
                                      quint32* sdSize, Acl* dacl, quint32* daclSize, Acl* sacl,
                                      quint32* saclSize, Sid* owner, quint32* ownerSize,
                                      Sid* group, quint32* groupSize)
{
    // All five size pointers are required, even for parts the caller does not expect.
    if (!sdSize || !daclSize || !saclSize || !ownerSize || !groupSize)
        return LastError::fail(SysErr::InvalidParameter);
    Parts p;
    if (!parse(selfRelative, &p))
        return false;
    // The descriptor always needs MinLength, so sd must be non-null with *sdSize at least 20; an
    // absent part needs 0 and its object may be null.
    struct Need {
        quint32* size;
        quint32 needed;
        bool haveObject;
    } needs[] = {
        {sdSize, MinLength, sd != nullptr},
        {daclSize, quint32(p.dacl.size()), dacl != nullptr},
        {saclSize, quint32(p.sacl.size()), sacl != nullptr},
        {ownerSize, quint32(p.owner.size()), owner != nullptr},
        {groupSize, quint32(p.group.size()), group != nullptr},
    };
    bool fits = true;
    for (const Need& n : needs)
        fits = fits && (n.needed == 0 || (n.haveObject && *n.size >= n.needed));
    // On any shortfall every size is overwritten, not only the short ones, so one failed call with
    // all sizes 0 returns the full set of needs.
    if (!fits) {
        for (const Need& n : needs)
            *n.size = n.needed;
        return LastError::fail(SysErr::InsufficientBuffer);
    }
    // initialize clears the pointers, so parts absent from the bytes stay null; only the objects
    // for present parts are overwritten.
    sd->initialize(Revision);
    sd->m_sbz1 = p.sbz1;
    sd->m_control = p.control;
    if (!p.owner.isEmpty()) {
        *owner = Sid(p.owner);
        sd->m_owner = owner;
    }
    if (!p.group.isEmpty()) {
        *group = Sid(p.group);
        sd->m_group = group;
    }
    // A present list stored at offset 0 leaves its bytes empty, so its pointer stays null while
    // the present bit remains, giving the null list; the same holds for the discretionary list
    // below.
    if (!p.sacl.isEmpty()) {
        *sacl = Acl::fromBytes(p.sacl);
        sd->m_sacl = sacl;
    }
    if (!p.dacl.isEmpty()) {
        *dacl = Acl::fromBytes(p.dacl);
        sd->m_dacl = dacl;
    }
    return true;
}

// The parsed parts are thrown away; only validity and the last error matter.
bool SecurityDescriptor::isValidSelfRelative(const QByteArray& selfRelative)
{
    Parts p;
    return parse(selfRelative, &p);
}

// The length is rebuilt from the parts, so bytes with unused space after the parts report less
// than their size.
quint32 SecurityDescriptor::selfRelativeLength(const QByteArray& selfRelative)
{
    Parts p;
    return parse(selfRelative, &p) ? partsLength(p) : 0;
}

bool SecurityDescriptor::selectParts(const QByteArray& selfRelative, quint32 information,
                                     QByteArray* out)
{
    if (!out)
        return LastError::fail(SysErr::InvalidParameter);
    Parts all;
    if (!parse(selfRelative, &all))
        return false;
    // Starts from an empty Parts with control 0, so the result carries only sbz1, the named parts
    // and their bits. E.g. OwnerInformation alone gives the 20-byte header plus the owner, with at
    // most OwnerDefaulted in control.
    Parts p;
    p.sbz1 = all.sbz1;
    takeParts(p, all, information);
    *out = build(p);
    return true;
}

bool SecurityDescriptor::mergeParts(const QByteArray& existing, quint32 information,
                                    const QByteArray& sourceSelfRelative, QByteArray* out)
{
    if (!out)
        return LastError::fail(SysErr::InvalidParameter);
    Parts base;
    Parts src;
    // An empty existing stands for a descriptor with no parts and control 0, while the source is
    // always parsed. Parts not named in information keep existing's bytes and bits.
    if ((!existing.isEmpty() && !parse(existing, &base)) || !parse(sourceSelfRelative, &src))
        return false;
    takeParts(base, src, information);
    *out = build(base);
    return true;
}

bool SecurityDescriptor::mergeParts(const QByteArray& existing, quint32 information,
                                    const SecurityDescriptor& source, QByteArray* out)
{
    // Converted first so both overloads share the byte merge; an empty result already carries the
    // last error from makeSelfRelative.
    const QByteArray src = source.toSelfRelative();
    if (src.isEmpty())
        return false;
    return mergeParts(existing, information, src, out);
}

bool SecurityDescriptor::ownerOf(const QByteArray& selfRelative, Sid* owner)
{
    SecurityDescriptor sd;
    Acl dacl, sacl;
    Sid o, group;
    // Sizes that cover any part: a list's 16-bit size field tops out at 0xFFFF and an identifier
    // with 15 sub-authorities takes 8 + 4 * 15 = 68 bytes, so makeAbsolute never asks for more.
    quint32 sdSize = MinLength, daclSize = 0xFFFF, saclSize = 0xFFFF, ownerSize = 68, groupSize = 68;
    if (!isValidSelfRelative(selfRelative)
        || !makeAbsolute(selfRelative, &sd, &sdSize, &dacl, &daclSize, &sacl, &saclSize, &o, &ownerSize, &group,
                         &groupSize))
        return false;
    Sid* found = nullptr;
    bool defaulted = false;
    // found stays null when the bytes carry no owner, which is reported as false.
    if (!sd.getOwner(&found, &defaulted) || !found) return false;
    *owner = *found;
    return true;
}
