/*
 * Keeps an access control list as raw bytes in m_buf and reads every field straight from its
 * header. entryOffset finds an entry by walking the stored sizes under bounds checks; getAce,
 * bytesInUse, addAce and deleteAce all build on it. The two changing calls first require isValid
 * and then keep the buffer at exactly size() bytes, moving entries inside it and leaving zeros in
 * the free tail.
 */
#include "Acl.h"

#include "LastError.h"
#include "SecurityBytes.h"
#include "SystemMessages.h"

#include <algorithm>

using namespace SecurityBytes;

namespace {
// Revisions 2 through 4 inclusive.
bool revisionKnown(quint32 r) { return r >= Acl::Revision && r <= Acl::RevisionDs; }
}  // namespace

Acl Acl::fromBytes(const QByteArray& bytes)
{
    // Takes the bytes unchecked; callers check isValid before trusting them.
    Acl a;
    a.m_buf = bytes;
    return a;
}

bool Acl::initialize(quint32 size, quint32 revision)
{
    if (size < HeaderLength)
        return LastError::fail(SysErr::InsufficientBuffer);
    if (size > MaxLength)
        return LastError::fail(SysErr::InvalidParameter);
    if (!revisionKnown(revision))
        return LastError::fail(SysErr::UnknownRevision);
    // Entries are multiples of 4 bytes, so a ragged tail could never be used.
    size &= ~3u;
    // A requested size of 15 becomes 12; the count stays zero from the zeroed buffer.
    m_buf = QByteArray(int(size), '\0');
    m_buf[0] = char(revision);
    put16(m_buf.data() + 2, quint16(size));
    return true;
}

// Both read 0 for a buffer shorter than the header.
quint32 Acl::size() const { return m_buf.size() < int(HeaderLength) ? 0 : u16(m_buf.constData() + 2); }

quint8 Acl::revision() const { return m_buf.isEmpty() ? 0 : quint8(m_buf[0]); }

quint32 Acl::count() const { return m_buf.size() < int(HeaderLength) ? 0 : u16(m_buf.constData() + 4); }

bool Acl::isValid() const
{
    if (m_buf.size() < int(HeaderLength) || !revisionKnown(revision()))
        return LastError::fail(SysErr::InvalidAcl);
    const quint32 sz = size();
    if (sz < HeaderLength || sz > quint32(m_buf.size()) || sz % 4 != 0)
        return LastError::fail(SysErr::InvalidAcl);
    quint32 off = HeaderLength;
    for (quint32 i = 0; i < count(); ++i) {
        Ace ace;
        // Each entry may use only the bytes left below the size field; Ace::parse keeps off within
        // sz and rejects invalid identifiers.
        if (!Ace::parse(m_buf.constData() + off, sz - off, &ace))
            return LastError::fail(SysErr::InvalidAcl);
        off += ace.size;
    }
    return true;
}

bool Acl::entryOffset(quint32 index, quint32* offset) const
{
    // Walks with bounds checks only, so a damaged list never reads past its buffer.
    if (m_buf.size() < int(HeaderLength))
        return LastError::fail(SysErr::InvalidAcl);
    // Neither the size field nor the real buffer may be overrun.
    const quint32 limit = std::min<quint32>(size(), quint32(m_buf.size()));
    quint32 off = HeaderLength;
    for (quint32 i = 0; i < index; ++i) {
        // Only the entry's 4-byte header has to fit before its size is read; identifiers are not
        // parsed here.
        if (off + 4 > limit)
            return LastError::fail(SysErr::InvalidAcl);
        // Index equal to the count yields the end of the last entry.
        const quint16 s = u16(m_buf.constData() + off + 2);
        if (s < Ace::HeaderAndMaskLength || off + s > limit)
            return LastError::fail(SysErr::InvalidAcl);
        off += s;
    }
    *offset = off;
    return true;
}

quint32 Acl::bytesInUse() const
{
    quint32 off = 0;
    // Restoring the saved code keeps this query from changing the error a caller is about to read.
    const quint32 saved = LastError::get();
    const bool ok = entryOffset(count(), &off);
    LastError::set(saved);
    return ok ? off : 0;
}

quint32 Acl::bytesFree() const
{
    const quint32 used = bytesInUse();
    // A fresh 64-byte list gives used 8 and 56 free; a damaged one gives 0.
    return used && size() > used ? size() - used : 0;
}

bool Acl::getAce(quint32 index, Ace* ace, QByteArray* entryBytes) const
{
    if (m_buf.size() < int(HeaderLength))
        return LastError::fail(SysErr::InvalidAcl);
    if (index >= count())
        return LastError::fail(SysErr::InvalidParameter);
    quint32 off = 0;
    if (!entryOffset(index, &off))
        return false;
    const quint32 limit = std::min<quint32>(size(), quint32(m_buf.size()));
    Ace a;
    if (off > limit || !Ace::parse(m_buf.constData() + off, limit - off, &a))
        return LastError::fail(SysErr::InvalidAcl);
    if (ace)
        *ace = a;
    if (entryBytes)
        *entryBytes = m_buf.mid(int(off), a.size);
    return true;
}

bool Acl::addAce(quint32 revision, quint32 startIndex, const QByteArray& entries)
{
    if (!isValid())
        return false;
    if (!revisionKnown(revision))
        return LastError::fail(SysErr::UnknownRevision);
    quint32 n = 0;
    // Every byte of entries must belong to whole entries that parse.
    for (quint32 off = 0; off < quint32(entries.size()); ++n) {
        Ace a;
        if (!Ace::parse(entries.constData() + off, quint32(entries.size()) - off, &a))
            return LastError::fail(SysErr::InvalidParameter);
        off += a.size;
    }
    if (n == 0)
        return LastError::fail(SysErr::InvalidParameter);
    const quint32 used = bytesInUse();
    // The count is a 16-bit field, so it may not pass 0xFFFF.
    if (used + quint32(entries.size()) > size() || count() + n > 0xFFFF)
        return LastError::fail(SysErr::AllottedSpaceExceeded);
    quint32 at = 0;
    entryOffset(std::min(startIndex, count()), &at);
    // Shift the entries behind the insertion point, keep the buffer at size().
    m_buf.insert(int(at), entries);
    // Example: size 64 with 28 bytes in use; inserting 20 bytes makes an 84-byte buffer, and the
    // cut drops 20 zero bytes from the free tail, leaving 16 free.
    m_buf.truncate(int(size()));
    put16(m_buf.data() + 4, quint16(count() + n));
    // The revision is raised to match new entries but never lowered.
    if (revision > this->revision())
        m_buf[0] = char(revision);
    return true;
}

bool Acl::addEntry(quint32 revision, quint8 type, quint8 flags, quint32 mask, const Sid& sid,
                   quint32 at)
{
    // Checked first so an empty built entry never reaches addAce, where it would read as no
    // entries.
    if (!sid.isValid())
        return false;
    return addAce(revision, at, Ace::build(type, flags, mask, sid));
}

bool Acl::addAccessAllowedAce(quint32 revision, quint32 mask, const Sid& sid, quint32 at)
{
    return addEntry(revision, Ace::AccessAllowed, 0, mask, sid, at);
}

bool Acl::addAccessDeniedAce(quint32 revision, quint32 mask, const Sid& sid, quint32 at)
{
    return addEntry(revision, Ace::AccessDenied, 0, mask, sid, at);
}

bool Acl::addAuditAccessAce(quint32 revision, quint32 mask, const Sid& sid, bool auditSuccess,
                            bool auditFailure, quint32 at)
{
    const quint8 flags = quint8((auditSuccess ? Ace::SuccessfulAccess : 0)
                                | (auditFailure ? Ace::FailedAccess : 0));
    return addEntry(revision, Ace::SystemAudit, flags, mask, sid, at);
}

bool Acl::deleteAce(quint32 index)
{
    if (!isValid())
        return false;
    if (index >= count())
        return LastError::fail(SysErr::InvalidParameter);
    quint32 off = 0;
    entryOffset(index, &off);
    const quint16 s = u16(m_buf.constData() + off + 2);
    // Appending as many zero bytes as were removed keeps the buffer at size(); isValid above makes
    // the offset read sound.
    m_buf.remove(int(off), s);
    m_buf.append(QByteArray(s, '\0'));
    put16(m_buf.data() + 4, quint16(count() - 1));
    return true;
}

QByteArray Acl::bytes() const
{
    const quint32 sz = size();
    // Falls back to the whole buffer when the size field is zero or larger than it; a default list
    // gives empty bytes.
    return sz && sz <= quint32(m_buf.size()) ? m_buf.left(int(sz)) : m_buf;
}
