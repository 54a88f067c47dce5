#pragma once
// An access control list: an 8-byte header (revision, sbz1, little-endian
// 16-bit size, 16-bit entry count, sbz2) followed by its entries, inside a
// buffer of exactly the size the header gives. The size is fixed when the
// list is initialised; entries are added into the free space behind the last.
#include "Ace.h"

#include <QByteArray>

class Acl {
public:
    static constexpr quint8 Revision = 2;
    static constexpr quint8 RevisionDs = 4;
    static constexpr quint32 HeaderLength = 8;
    static constexpr quint32 MaxLength = 0xFFFF;
    static constexpr quint32 End = 0xFFFFFFFF;  // position "after the last entry"

    Acl() = default;  // no list (not valid)
    // A list exactly as stored (size field, count, entries); see isValid().
    static Acl fromBytes(const QByteArray& bytes);

    // An empty list of size bytes (rounded down to a multiple of 4). Fails
    // with 122 below 8 bytes, 87 above 65535, 1305 for a revision other than 2 to 4.
    bool initialize(quint32 size, quint32 revision);

    // Header sound, every entry inside the size, identifiers valid; else 1336.
    bool isValid() const;

    quint32 size() const;      // the size field
    quint8 revision() const;
    quint32 count() const;     // the entry count field
    quint32 bytesInUse() const;  // header plus entries (0 when damaged)
    quint32 bytesFree() const;

    // Fails with 87 for an index not below the count, 1336 for a damaged list.
    bool getAce(quint32 index, Ace* ace, QByteArray* entryBytes = nullptr) const;
    // Inserts a run of entries before startIndex (End or any index past the
    // last appends). Fails with 1336 for a damaged list, 87 for entries that
    // do not parse, 1305 for a bad revision, 1344 when they do not fit.
    bool addAce(quint32 revision, quint32 startIndex, const QByteArray& entries);
    bool addAccessAllowedAce(quint32 revision, quint32 mask, const Sid& sid, quint32 at = End);
    bool addAccessDeniedAce(quint32 revision, quint32 mask, const Sid& sid, quint32 at = End);
    bool addAuditAccessAce(quint32 revision, quint32 mask, const Sid& sid, bool auditSuccess,
                           bool auditFailure, quint32 at = End);
    bool deleteAce(quint32 index);

    QByteArray bytes() const;  // the whole list, size() bytes

private:
    bool entryOffset(quint32 index, quint32* offset) const;
    bool addEntry(quint32 revision, quint8 type, quint8 flags, quint32 mask, const Sid& sid,
                  quint32 at);

    QByteArray m_buf;
};
