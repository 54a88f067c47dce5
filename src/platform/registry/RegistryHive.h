#pragma once
// One hive file (one root) in the registry folder: its text format, its
// cross-process write lock and its atomic replacement.
//
// The file is indented JSON:
//   { "format": "quillmarsh-registry-hive", "version": 1,
//     "root": "HKEY_LOCAL_MACHINE",
//     "key": { "values": [ { "name": ..., "type": "REG_SZ", "data": ... } ],
//              "subkeys": [ { "name": ..., "security": "<hex>", ... } ] } }
// REG_DWORD data is a number, REG_BINARY data and security blobs are hex text.
#include "RegNode.h"
#include "RegValue.h"

#include <functional>

class RegistryHive {
public:
    static constexpr int kFormatVersion = 1;
    // A larger hive file is refused instead of being read whole on every call.
    static constexpr qint64 kMaxHiveBytes = 16 << 20;

    RegistryHive(const QString& dir, RegRoot root);

    QString filePath() const { return m_file; }
    QString lockPath() const { return m_lock; }

    // The hive as it is on disk now; a missing file is an empty root.
    // Throws ERegistryError (Damaged, AccessDenied, Io).
    RegNode load() const;

    // Read-modify-write under the hive's lock: the tree is read from the file
    // while the lock is held, fn changes it and returns whether it did, and a
    // changed tree replaces the file atomically. A damaged file is never
    // replaced. Throws ERegistryError, or whatever fn throws.
    void modify(const std::function<bool(RegNode&)>& fn) const;

    RegAccess access() const;

    QByteArray serialize(const RegNode& tree) const;
    // Throws ERegistryError(Damaged) naming the file.
    RegNode parse(const QByteArray& data) const;

    static QString fileName(RegRoot root);  // "HKLM.hive", "HKCU.hive", "HKCR.hive"

private:
    void ensureDir() const;
    void replaceFile(const QByteArray& data) const;
    void removeStaleTemporaries() const;

    QString m_dir;
    RegRoot m_root;
    QString m_file;
    QString m_lock;
};
