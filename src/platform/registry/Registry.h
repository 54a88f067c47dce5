#pragma once
// The registry of the console and the services: three roots, each kept in its
// own hive file in the registry folder of the instance directory
// (<instance>/registry/HKLM.hive, HKCU.hive, HKCR.hive).
//
// Key paths use backslashes; a leading backslash is allowed (paths always
// start at the root). Key and value names compare case-insensitively and keep
// the spelling they were created with.
//
// Every call reads the hive file afresh, so a value written by another process
// is seen at once. Every change is a read-modify-write of the whole hive under
// an exclusive lock shared by all processes, and replaces the file atomically:
// readers never see a half-written hive and concurrent writers lose nothing.
//
// Errors are ERegistryError: a damaged hive (never overwritten), a hive or
// folder that cannot be read or written, a missing key where one is needed.
#include "RegValue.h"

#include <QStringList>
#include <functional>
#include <optional>

class RegNode;
class RegistryHive;

class Registry {
public:
    Registry();                           // the registry folder of the instance directory
    explicit Registry(const QString& dir);  // another folder (tools, tests)

    static QString defaultDir();  // InstanceDir::path() + "/registry"
    QString dir() const { return m_dir; }
    QString hiveFile(RegRoot root) const;

    // Full: this process can write the hive (the registry's "all access").
    RegAccess access(RegRoot root) const;
    bool canWrite(RegRoot root) const { return access(root) == RegAccess::Full; }

    bool keyExists(RegRoot root, const QString& path) const;
    // Creates the key and every missing key above it; an existing key is left alone.
    void createKey(RegRoot root, const QString& path);
    // Deletes the key with all its subkeys and values. False when it was missing.
    bool deleteKey(RegRoot root, const QString& path);
    // Names of the direct subkeys, sorted; throws NotFound for a missing key.
    QStringList subKeys(RegRoot root, const QString& path) const;
    // Value names in the order they were first written; throws NotFound.
    QStringList valueNames(RegRoot root, const QString& path) const;

    // Nothing when the key or the value is missing.
    std::optional<RegValue> readValue(RegRoot root, const QString& path, const QString& name) const;
    std::optional<RegType> valueType(RegRoot root, const QString& path, const QString& name) const;
    // The key must exist (NotFound otherwise).
    void writeValue(RegRoot root, const QString& path, const QString& name, const RegValue& value);
    bool deleteValue(RegRoot root, const QString& path, const QString& name);

    // The key's opaque security descriptor (empty when none was set); the key
    // must exist. Kept with the key in the hive and removed with it.
    QByteArray keySecurity(RegRoot root, const QString& path) const;
    void setKeySecurity(RegRoot root, const QString& path, const QByteArray& descriptor);

    // "A\B\C" -> {"A","B","C"}; "" and "\" are the root. Throws InvalidPath for
    // empty parts ("A\\B") and parts longer than 255 characters.
    static QStringList splitPath(const QString& path);
    // base + "\" + sub, where a sub that starts with a backslash starts at the root.
    static QString joinPath(const QString& base, const QString& sub);
    // root name + "\" + path, for messages.
    static QString displayPath(RegRoot root, const QString& path);

private:
    RegistryHive hive(RegRoot root) const;
    // A copy of the key as it is now; throws NotFound.
    RegNode existingKey(RegRoot root, const QString& path) const;
    // Changes an existing key under the hive's lock (NotFound when missing);
    // fn returns whether it changed anything.
    void modifyKey(RegRoot root, const QString& path, const std::function<bool(RegNode&)>& fn);

    QString m_dir;
};
