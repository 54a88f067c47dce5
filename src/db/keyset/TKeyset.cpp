/*
 * Stores each row's packed key, value version and deleted flag in pages of kPageRows rows, one
 * slot per page. Every accessor goes through page(), which stamps the slot with a use counter and
 * loads the page back from the temporary file if it was evicted. After a load or a new page,
 * evictIfNeeded saves the least recently used pages that changed and drops them until no more than
 * kPagesInMemory stay loaded. The last page is never evicted. clear() empties everything and keeps
 * the first page as a spare for the next result.
 */
#include "TKeyset.h"

#include "ODBCOther.h"

#include <QDataStream>
#include <QDir>

#include <cstring>

TKeyset::TKeyset() = default;
TKeyset::~TKeyset() = default;

void TKeyset::clear()
{
    // The first page's buffers serve the next result: a grid shown again for
    // another user takes its few keys without allocating a page.
    if (!m_slots.empty() && m_slots.front().page) {
        // The spare is emptied but keeps its reserved capacity; it is dirty because the next
        // result's file starts empty, so no saved copy exists.
        m_spare = std::move(m_slots.front().page);
        m_spare->keys.clear();
        m_spare->versions.clear();
        m_spare->deleted.clear();
        m_spare->dirty = true;
        m_spare->bytes = 0;
    }
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_size = 0;
    m_loaded = 0;
    // Dropping the file discards every saved page, which the cleared slots could no longer find
    // anyway.
    m_file.reset();
}

QByteArray TKeyset::pack(const QList<Part>& key)
{
    QByteArray out;
    for (const Part& p : key) {
        // Each part is a native-order 32-bit length followed by its bytes; -1 marks null and
        // carries no bytes, so an empty value (length 0) stays distinct from null. For example,
        // parts "ab" and null pack to 4+2+4 = 10 bytes.
        const qint32 len = p.null ? -1 : qint32(p.bytes.size());
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        if (!p.null) out.append(p.bytes);
    }
    return out;
}

QList<TKeyset::Part> TKeyset::unpack(const QByteArray& k)
{
    QList<Part> parts;
    int i = 0;
    // Reading stops when fewer than four bytes remain; a length that runs past the end takes only
    // the bytes left, because mid clamps.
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

void TKeyset::save(Slot& s) const
{
    if (!m_file) {
        // The file is made at the first eviction, so a result that never fills more than the
        // in-memory pages never writes to disk.
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/qrs-keys-XXXXXX"));
        if (!m_file->open()) throw ODBCOther(QStringLiteral("Cannot create a temporary file for the grid's keys."));
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(s.page->keys.size());
        for (size_t i = 0; i < s.page->keys.size(); ++i)
            out << s.page->keys[i] << s.page->versions[i] << bool(s.page->deleted[i]);
    }
    // A page written again goes to the end; the file lives as long as the keys.
    const qint64 at = m_file->size();
    if (!m_file->seek(at) || m_file->write(bytes) != bytes.size())
        throw ODBCOther(QStringLiteral("Cannot write the grid's keys to a temporary file."));
    // The slot records where the latest copy lies; earlier copies of the page stay in the file
    // with nothing pointing at them.
    s.fileOffset = at;
    s.fileSize = bytes.size();
    // The page is clean now, so evicting it again without a change skips the write.
    s.page->dirty = false;
}

void TKeyset::load(Slot& s) const
{
    if (!m_file->seek(s.fileOffset)) throw ODBCOther(QStringLiteral("Cannot read the grid's keys back."));
    const QByteArray bytes = m_file->read(s.fileSize);
    // A short read raises rather than rebuilding a page with keys missing.
    if (bytes.size() != s.fileSize) throw ODBCOther(QStringLiteral("Cannot read the grid's keys back."));
    QDataStream in(bytes);
    quint32 n = 0;
    in >> n;
    auto p = std::make_unique<Page>();
    p->keys.resize(n);
    p->versions.resize(n);
    p->deleted.resize(n);
    for (quint32 i = 0; i < n; ++i) {
        bool d = false;
        in >> p->keys[i] >> p->versions[i] >> d;
        p->deleted[i] = d;
        // This is the same size estimate appendPacked uses, so bytes() gives the same figure for a
        // page before and after a trip through the file.
        p->bytes += p->keys[i].size() + qint64(sizeof(QByteArray)) + 9;
    }
    p->dirty = false;
    s.page = std::move(p);
    // The caller evicts afterwards, so for a moment one page too many may be loaded.
    ++m_loaded;
}

void TKeyset::evictIfNeeded() const
{
    while (m_loaded > kPagesInMemory) {
        // The page used least recently; the last page (still filling) stays.
        Slot* victim = nullptr;
        for (size_t i = 0; i + 1 < m_slots.size(); ++i) {
            Slot& s = m_slots[i];
            if (s.page && (!victim || s.lastUse < victim->lastUse)) victim = &s;
        }
        // This happens only when the last page is the one loaded, and the last page is never
        // evicted.
        if (!victim) return;
        if (victim->page->dirty) save(*victim);
        victim->page.reset();
        --m_loaded;
    }
}

TKeyset::Page& TKeyset::page(qint64 row) const
{
    // Row r lives in slot r / 1024 at index r % 1024; for example, row 2500 is slot 2, index 452.
    // Row must be below size(), because the index is not checked.
    Slot& s = m_slots[size_t(row / kPageRows)];
    // The slot is stamped before the load, so the page just loaded is the newest and the eviction
    // that follows never picks it; the reference returned stays valid.
    s.lastUse = ++m_clock;
    if (!s.page) {
        load(s);
        evictIfNeeded();
    }
    return *s.page;
}

void TKeyset::appendPacked(const QByteArray& k, quint64 version)
{
    // A new slot opens every 1024 rows, when m_size is 0, 1024, 2048 and so on.
    if (m_size % kPageRows == 0) {
        m_slots.emplace_back();
        if (m_spare) {
            m_slots.back().page = std::move(m_spare);
        } else {
            auto fresh = std::make_unique<Page>();
            fresh->keys.reserve(kPageRows);
            fresh->versions.reserve(kPageRows);
            fresh->deleted.reserve(kPageRows);
            m_slots.back().page = std::move(fresh);
        }
        ++m_loaded;
        // The new page is last, so eviction skips it; the page before it, now full, becomes a
        // candidate.
        evictIfNeeded();
    }
    Page& p = page(m_size);
    p.keys.push_back(k);
    p.versions.push_back(version);
    p.deleted.push_back(false);
    p.bytes += k.size() + qint64(sizeof(QByteArray)) + 9;
    // Marking the page dirty on each write makes its next eviction save it.
    p.dirty = true;
    ++m_size;
}

QByteArray TKeyset::packed(qint64 row) const { return page(row).keys[size_t(row % kPageRows)]; }

QList<TKeyset::Part> TKeyset::key(qint64 row) const { return unpack(packed(row)); }

void TKeyset::replaceKey(qint64 row, const QList<Part>& key)
{
    Page& p = page(row);
    p.keys[size_t(row % kPageRows)] = pack(key);
    p.dirty = true;
}

quint64 TKeyset::version(qint64 row) const { return page(row).versions[size_t(row % kPageRows)]; }

void TKeyset::setVersion(qint64 row, quint64 v)
{
    Page& p = page(row);
    p.versions[size_t(row % kPageRows)] = v;
    p.dirty = true;
}

bool TKeyset::deleted(qint64 row) const { return page(row).deleted[size_t(row % kPageRows)]; }

void TKeyset::setDeleted(qint64 row)
{
    Page& p = page(row);
    p.deleted[size_t(row % kPageRows)] = true;
    p.dirty = true;
}

qint64 TKeyset::bytes() const
{
    // Capacity rather than size, because the vector's reserved slots are memory held too.
    qint64 total = qint64(m_slots.capacity() * sizeof(Slot));
    for (const Slot& s : m_slots)
        if (s.page) total += s.page->bytes + qint64(sizeof(Page));
    return total;
}
