#pragma once
// Security descriptors in two forms.
//
// Self-relative: one block of bytes, a 20-byte header (revision, sbz1,
// little-endian 16-bit control, then 32-bit offsets of owner, group, system
// list and discretionary list from the start; 0 for none) followed by the
// parts. This is the form that is stored and sent.
//
// Absolute (this class): the same header fields, with the parts held by
// pointer to objects the caller owns and keeps alive.
//
// Both forms have the same length: 20 + the lengths of the identifiers + the
// size fields of the lists that are present.
#include "Acl.h"
#include "Sid.h"

#include <QByteArray>

class SecurityDescriptor {
public:
    static constexpr quint8 Revision = 1;
    static constexpr quint32 MinLength = 20;

    enum Control : quint16 {
        OwnerDefaulted = 0x0001,
        GroupDefaulted = 0x0002,
        DaclPresent = 0x0004,
        DaclDefaulted = 0x0008,
        SaclPresent = 0x0010,
        SaclDefaulted = 0x0020,
        DaclAutoInheritRequired = 0x0100,
        SaclAutoInheritRequired = 0x0200,
        DaclAutoInherited = 0x0400,
        SaclAutoInherited = 0x0800,
        DaclProtected = 0x1000,
        SaclProtected = 0x2000,
        SelfRelative = 0x8000,
    };
    // Which parts a read or write of an object's security concerns.
    enum Information : quint32 {
        OwnerInformation = 0x1,
        GroupInformation = 0x2,
        DaclInformation = 0x4,
        SaclInformation = 0x8,
    };

    SecurityDescriptor() = default;  // not initialised (revision 0)

    // Revision 1, no control bits, no parts; 1305 for another revision.
    bool initialize(quint32 revision);
    // Revision 1, absolute, every part present valid; else 1338.
    bool isValid() const;
    quint32 length() const;
    quint8 revision() const { return m_revision; }
    quint16 control() const { return m_control; }
    // Changes the inheritance bits (auto-inherit and protected) only; 87 for others.
    bool setControl(quint16 bitsOfInterest, quint16 bitsToSet);

    // Setters and getters fail with 1305 on a descriptor that is not initialised.
    // A present list of nullptr is the null list (no restriction at all).
    bool setDacl(bool present, Acl* dacl, bool defaulted);
    bool getDacl(bool* present, Acl** dacl, bool* defaulted) const;
    bool setSacl(bool present, Acl* sacl, bool defaulted);
    bool getSacl(bool* present, Acl** sacl, bool* defaulted) const;
    bool setOwner(Sid* owner, bool defaulted);
    bool getOwner(Sid** owner, bool* defaulted) const;
    bool setGroup(Sid* group, bool defaulted);
    bool getGroup(Sid** group, bool* defaulted) const;

    // Writes the self-relative form into buffer. With no buffer or one too
    // small, puts the length needed in *bufferLength and fails with 122.
    bool makeSelfRelative(char* buffer, quint32* bufferLength) const;
    QByteArray toSelfRelative() const;  // empty on failure (last error set)

    // Self-relative -> absolute. Every part's size is passed in the matching
    // size argument; when a part does not fit (or its object is missing) all
    // sizes are set to what is needed and the call fails with 122, so a first
    // call with zero sizes asks for them. The descriptor's own size is MinLength.
    // The filled descriptor points at dacl, sacl, owner and group.
    static bool makeAbsolute(const QByteArray& selfRelative, SecurityDescriptor* sd,
                             quint32* sdSize, Acl* dacl, quint32* daclSize, Acl* sacl,
                             quint32* saclSize, Sid* owner, quint32* ownerSize, Sid* group,
                             quint32* groupSize);

    // Checks of self-relative bytes from outside: no read beyond the bytes.
    static bool isValidSelfRelative(const QByteArray& selfRelative);  // 1338 when not
    static quint32 selfRelativeLength(const QByteArray& selfRelative);  // 0 when invalid

    // The owner of self-relative bytes: true with it in *owner when there is
    // one; false for no owner or damaged bytes.
    static bool ownerOf(const QByteArray& selfRelative, Sid* owner);

    // The self-relative descriptor holding only the parts information names.
    static bool selectParts(const QByteArray& selfRelative, quint32 information, QByteArray* out);
    // existing (self-relative, or empty for a descriptor with no parts) with
    // the parts that information names taken from source.
    static bool mergeParts(const QByteArray& existing, quint32 information,
                           const QByteArray& sourceSelfRelative, QByteArray* out);
    static bool mergeParts(const QByteArray& existing, quint32 information,
                           const SecurityDescriptor& source, QByteArray* out);

private:
    quint8 m_revision = 0;
    quint8 m_sbz1 = 0;
    quint16 m_control = 0;
    Sid* m_owner = nullptr;
    Sid* m_group = nullptr;
    Acl* m_sacl = nullptr;
    Acl* m_dacl = nullptr;
};
