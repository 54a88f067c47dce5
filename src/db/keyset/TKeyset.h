#pragma once
// The keys of the rows a scrollable statement has read, in result order, with
// a version of each row's values and whether it is gone. Keys are kept packed
// in one block: a million rows with an integer key take about 25 MB.
#include <QByteArray>
#include <QList>

#include <vector>

class TKeyset {
public:
    // One key part: its bytes as the driver gave them as text, or null.
    struct Part {
        QByteArray bytes;
        bool null = false;
    };

    void clear();
    qint64 size() const { return qint64(m_offsets.size()); }
    void append(const QList<Part>& key, quint64 version = 0) { appendPacked(pack(key), version); }
    void appendPacked(const QByteArray& key, quint64 version = 0);
    QList<Part> key(qint64 row) const;  // row from 0
    QByteArray packed(qint64 row) const;
    void replaceKey(qint64 row, const QList<Part>& key);

    // Version of the row's values when last read; 0: not known yet.
    quint64 version(qint64 row) const { return m_versions[size_t(row)]; }
    void setVersion(qint64 row, quint64 v) { m_versions[size_t(row)] = v; }
    bool deleted(qint64 row) const { return m_deleted[size_t(row)]; }
    void setDeleted(qint64 row) { m_deleted[size_t(row)] = true; }

    static QByteArray pack(const QList<Part>& key);
    qint64 bytes() const;

private:
    QByteArray m_arena;
    std::vector<quint64> m_offsets;  // start of each key in the arena; the end is the next start
    std::vector<quint32> m_lengths;
    std::vector<quint64> m_versions;
    std::vector<bool> m_deleted;
};
