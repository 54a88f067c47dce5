#pragma once
// The keys of the rows a scrollable statement has read, in result order, with
// a version of each row's values and whether it is gone. Keys are kept in
// pages of rows; beyond a few pages in memory the others wait in a temporary
// file, so memory stays flat whatever the number of rows read.
#include <QByteArray>
#include <QList>
#include <QTemporaryFile>

#include <memory>
#include <vector>

class TKeyset {
public:
    // One key part: its bytes as the driver gave them as text, or null.
    struct Part {
        QByteArray bytes;
        bool null = false;
    };

    TKeyset();
    ~TKeyset();

    void clear();
    qint64 size() const { return m_size; }
    void append(const QList<Part>& key, quint64 version = 0) { appendPacked(pack(key), version); }
    void appendPacked(const QByteArray& key, quint64 version = 0);
    QList<Part> key(qint64 row) const;  // row from 0
    QByteArray packed(qint64 row) const;
    void replaceKey(qint64 row, const QList<Part>& key);

    // Version of the row's values when last read; 0: not known yet.
    quint64 version(qint64 row) const;
    void setVersion(qint64 row, quint64 v);
    bool deleted(qint64 row) const;
    void setDeleted(qint64 row);

    static QByteArray pack(const QList<Part>& key);
    static QList<Part> unpack(const QByteArray& packed);
    // Memory held, the pages in memory and the page table (not the file).
    qint64 bytes() const;

    static constexpr int kPageRows = 1024;
    static constexpr int kPagesInMemory = 32;

private:
    struct Page {
        std::vector<QByteArray> keys;
        std::vector<quint64> versions;
        std::vector<bool> deleted;
        bool dirty = true;  // differs from its copy in the file (or has none)
        qint64 bytes = 0;
    };
    struct Slot {
        std::unique_ptr<Page> page;  // null: only in the file
        qint64 fileOffset = -1;
        qint64 fileSize = 0;
        quint64 lastUse = 0;
    };
    Page& page(qint64 row) const;
    void evictIfNeeded() const;
    void save(Slot& s) const;
    void load(Slot& s) const;

    qint64 m_size = 0;
    mutable std::vector<Slot> m_slots;
    mutable int m_loaded = 0;
    mutable quint64 m_clock = 0;
    mutable std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<Page> m_spare;  // the first page of the last result, emptied
};
