#include "TKeyset.h"

#include <QDataStream>

void TKeyset::clear()
{
    m_arena.clear();
    m_arena.squeeze();
    m_offsets = {};
    m_lengths = {};
    m_versions = {};
    m_deleted = {};
}

QByteArray TKeyset::pack(const QList<Part>& key)
{
    QByteArray out;
    for (const Part& p : key) {
        const qint32 len = p.null ? -1 : qint32(p.bytes.size());
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        if (!p.null) out.append(p.bytes);
    }
    return out;
}

void TKeyset::appendPacked(const QByteArray& k, quint64 version)
{
    m_offsets.push_back(quint64(m_arena.size()));
    m_lengths.push_back(quint32(k.size()));
    m_arena.append(k);
    m_versions.push_back(version);
    m_deleted.push_back(false);
}

QByteArray TKeyset::packed(qint64 row) const
{
    return m_arena.mid(qsizetype(m_offsets[size_t(row)]), qsizetype(m_lengths[size_t(row)]));
}

QList<TKeyset::Part> TKeyset::key(qint64 row) const
{
    QList<Part> parts;
    const QByteArray k = packed(row);
    int i = 0;
    while (i + int(sizeof(qint32)) <= k.size()) {
        qint32 len;
        memcpy(&len, k.constData() + i, sizeof len);
        i += sizeof len;
        Part p;
        if (len < 0) {
            p.null = true;
        } else {
            p.bytes = k.mid(i, len);
            i += len;
        }
        parts.append(p);
    }
    return parts;
}

void TKeyset::replaceKey(qint64 row, const QList<Part>& key)
{
    // The old bytes stay in the arena; keys change only when a key column is edited.
    const QByteArray k = pack(key);
    m_offsets[size_t(row)] = quint64(m_arena.size());
    m_lengths[size_t(row)] = quint32(k.size());
    m_arena.append(k);
}

qint64 TKeyset::bytes() const
{
    return m_arena.capacity() + qint64(m_offsets.capacity() * sizeof(quint64)) +
           qint64(m_lengths.capacity() * sizeof(quint32)) +
           qint64(m_versions.capacity() * sizeof(quint64)) + qint64(m_deleted.capacity() / 8);
}
