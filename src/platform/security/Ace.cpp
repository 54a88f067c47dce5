/*
 * Converts one entry between its byte form and the Ace fields, using SecurityBytes for the
 * little-endian header and mask. build writes the 8-byte header and mask and appends the
 * identifier's bytes; parse checks the size against the bytes available before reading any
 * identifier.
 */
#include "Ace.h"

#include "LastError.h"
#include "SecurityBytes.h"
#include "SystemMessages.h"

using namespace SecurityBytes;

QByteArray Ace::build(quint8 type, quint8 flags, quint32 mask, const Sid& sid)
{
    if (!sid.isValid())
        return QByteArray();
    const QByteArray sidBytes = sid.bytes();
    QByteArray entry(int(HeaderAndMaskLength), '\0');
    entry[0] = char(type);
    entry[1] = char(flags);
    put16(entry.data() + 2, quint16(HeaderAndMaskLength + sidBytes.size()));
    put32(entry.data() + 4, mask);
    return entry + sidBytes;
}

bool Ace::parse(const char* data, quint32 available, Ace* out)
{
    if (available < HeaderAndMaskLength)
        return LastError::fail(SysErr::InvalidAcl);
    const quint16 size = u16(data + 2);
    // Bounding size by available keeps every later read inside the caller's bytes.
    if (size < HeaderAndMaskLength || size > available || size % 4 != 0)
        return LastError::fail(SysErr::InvalidAcl);
    Ace a;
    a.type = quint8(data[0]);
    a.flags = quint8(data[1]);
    a.size = size;
    a.mask = u32(data + 4);
    if (carriesSid(a.type)) {
        a.sid = Sid(QByteArray(data + HeaderAndMaskLength, int(size - HeaderAndMaskLength)));
        // The identifier gets the entry's whole tail and must fit inside it; it is then rebuilt
        // from its own bytes().
        if (!a.sid.isValid() || a.sid.length() > size - HeaderAndMaskLength)
            return LastError::fail(SysErr::InvalidAcl);
        a.sid = Sid(a.sid.bytes());
    }
    if (out)
        *out = a;
    return true;
}
