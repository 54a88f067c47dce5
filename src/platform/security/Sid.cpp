/*
 * Builds, reads and checks security identifiers held as raw bytes in one QByteArray. Construction
 * goes through initialize, which lays down the header, and setSubAuthority, which fills each
 * 32-bit slot; make, fromString and the named helpers all use that path. Readers check the byte
 * size before each access, because a Sid built from outside bytes may be shorter than its header
 * declares.
 */
#include "Sid.h"

#include "LastError.h"
#include "SecurityBytes.h"
#include "SystemMessages.h"

#include <QStringList>

using namespace SecurityBytes;

// E.g. 2 sub-authorities need 8 + 4 * 2 = 16 bytes.
quint32 Sid::lengthRequired(quint8 subAuthorityCount)
{
    return HeaderLength + 4u * subAuthorityCount;
}

Sid::Sid(const QByteArray& bytes) : m_bytes(bytes) {}

bool Sid::initialize(quint64 authority, quint8 subAuthorityCount)
{
    if (subAuthorityCount > MaxSubAuthorities || authority > 0xFFFFFFFFFFFFull)
        return LastError::fail(SysErr::InvalidParameter);
    m_bytes = QByteArray(int(lengthRequired(subAuthorityCount)), '\0');
    m_bytes[0] = char(Revision);
    m_bytes[1] = char(subAuthorityCount);
    // The authority is written big-endian, highest of its 48 bits first, unlike the little-endian
    // sub-authorities; an authority of 22 ends up in byte 7 alone.
    for (int i = 0; i < 6; ++i)
        m_bytes[2 + i] = char((authority >> (8 * (5 - i))) & 0xFF);
    return true;
}

bool Sid::setSubAuthority(int index, quint32 value)
{
    // Checks the actual size as well as the declared count, because bytes taken from outside may
    // stop short of the count.
    if (m_bytes.size() < int(HeaderLength) || index < 0 || index >= subAuthorityCount()
        || m_bytes.size() < int(HeaderLength) + 4 * (index + 1))
        return LastError::fail(SysErr::InvalidParameter);
    put32(m_bytes.data() + HeaderLength + 4 * index, value);
    return true;
}

Sid Sid::make(quint64 authority, const QVector<quint32>& subAuthorities)
{
    Sid s;
    // More than 15 values give an invalid identifier. The setSubAuthority calls cannot fail once
    // initialize has sized the bytes for every index.
    if (subAuthorities.size() > MaxSubAuthorities
        || !s.initialize(authority, quint8(subAuthorities.size())))
        return Sid();
    for (int i = 0; i < subAuthorities.size(); ++i)
        s.setSubAuthority(i, subAuthorities[i]);
    return s;
}

Sid Sid::fromString(const QString& text)
{
    // E.g. "S-1-5-32-544" splits into five fields: authority 5, sub-authorities 32 and 544. The
    // prefix letter may be either case, the revision must read exactly 1, each number is decimal,
    // and a sub-authority beyond 32 bits fails toUInt.
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() < 3 || parts.size() > 3 + MaxSubAuthorities
        || parts[0].compare(QLatin1String("S"), Qt::CaseInsensitive) != 0 || parts[1] != QLatin1String("1"))
        return Sid();
    bool ok = false;
    const quint64 authority = parts[2].toULongLong(&ok);
    if (!ok || authority > 0xFFFFFFFFFFFFull)
        return Sid();
    QVector<quint32> subs;
    for (int i = 3; i < parts.size(); ++i) {
        const quint32 v = parts[i].toUInt(&ok);
        if (!ok)
            return Sid();
        subs.append(v);
    }
    return make(authority, subs);
}

Sid Sid::everyone() { return make(WorldAuthority, {0}); }

Sid Sid::administrators() { return make(NtAuthority, {BuiltinDomainRid, AdministratorsRid}); }

Sid Sid::forUser(quint32 uid) { return make(UnixAuthority, {UnixUserRid, uid}); }

Sid Sid::forGroup(quint32 gid) { return make(UnixAuthority, {UnixGroupRid, gid}); }

// True only for exactly two sub-authorities with the user marker first, the layout forUser writes.
bool Sid::isUser(quint32* uid) const
{
    if (!isValid() || authority() != UnixAuthority || subAuthorityCount() != 2
        || subAuthority(0) != UnixUserRid)
        return false;
    if (uid)
        *uid = subAuthority(1);
    return true;
}

// Same test as isUser with the group marker, the layout forGroup writes.
bool Sid::isGroup(quint32* gid) const
{
    if (!isValid() || authority() != UnixAuthority || subAuthorityCount() != 2
        || subAuthority(0) != UnixGroupRid)
        return false;
    if (gid)
        *gid = subAuthority(1);
    return true;
}

bool Sid::isValid() const
{
    // Sets InvalidSid on failure; extra bytes past the declared length are allowed.
    if (m_bytes.size() < int(HeaderLength) || quint8(m_bytes[0]) != Revision
        || quint8(m_bytes[1]) > MaxSubAuthorities
        || quint32(m_bytes.size()) < lengthRequired(quint8(m_bytes[1])))
        return LastError::fail(SysErr::InvalidSid);
    return true;
}

quint32 Sid::length() const
{
    if (m_bytes.size() < int(HeaderLength))
        return 0;
    return lengthRequired(quint8(m_bytes[1]));
}

quint8 Sid::subAuthorityCount() const
{
    return m_bytes.size() < 2 ? 0 : quint8(m_bytes[1]);
}

quint64 Sid::authority() const
{
    if (m_bytes.size() < int(HeaderLength))
        return 0;
    quint64 a = 0;
    for (int i = 0; i < 6; ++i)
        a = (a << 8) | quint8(m_bytes[2 + i]);
    return a;
}

quint32 Sid::subAuthority(int index) const
{
    const int at = int(HeaderLength) + 4 * index;
    if (index < 0 || index >= subAuthorityCount() || m_bytes.size() < at + 4)
        return 0;
    return u32(m_bytes.constData() + at);
}

QByteArray Sid::bytes() const
{
    const quint32 n = length();
    // Trailing bytes past the declared length are cut off; when the header is missing (length 0)
    // or the bytes are shorter, all bytes are returned as they are.
    return n && quint32(m_bytes.size()) > n ? m_bytes.left(int(n)) : m_bytes;
}

QString Sid::toString() const
{
    if (!isValid())
        return QString();
    // The revision is printed from the byte itself and the authority in decimal, the form
    // fromString reads back.
    QString s = QStringLiteral("S-%1-%2").arg(quint8(m_bytes[0])).arg(authority());
    for (int i = 0; i < subAuthorityCount(); ++i)
        s += QLatin1Char('-') + QString::number(subAuthority(i));
    return s;
}

bool Sid::operator==(const Sid& other) const
{
    // isValid sets the last error on failure; it is put back so a comparison never changes it.
    const quint32 saved = LastError::get();
    const bool equal = isValid() && other.isValid() && bytes() == other.bytes();
    LastError::set(saved);
    return equal;
}
