/*
 * Gives path-based access to the hive files in one directory: each call opens a RegistryHive for
 * its root, reads the whole tree with load or changes it inside modify, whose callback returns
 * false when it changed nothing. Paths are backslash-separated and checked by splitPath before any
 * hive is touched; names match case-insensitively through RegNode. Reads hand out copies of nodes
 * and values. Listing a missing key and writing to one throw NotFound, while keyExists, readValue
 * and the delete calls answer false or empty instead.
 */
#include "Registry.h"

#include "ERegistryError.h"
#include "InstanceDir.h"
#include "RegistryHive.h"
#include "SecurityDescriptor.h"
#include "Sid.h"

#include <unistd.h>

namespace {
// Longest name of one path part, in characters.
const int kMaxKeyNameLength = 255;
// The hive file nests two levels per key and its reader takes 1024 levels, so a
// deeper key would make the whole hive unreadable.
const int kMaxKeyDepth = 510;

ERegistryError notFound(RegRoot root, const QString& path)
{
    return ERegistryError(ERegistryError::NotFound,
                          QStringLiteral("The registry key %1 does not exist").arg(Registry::displayPath(root, path)));
}
}  // namespace

// The default is the registry folder under the instance directory.
Registry::Registry() : m_dir(defaultDir()) {}

Registry::Registry(const QString& dir) : m_dir(dir) {}

QString Registry::defaultDir() { return InstanceDir::file(QStringLiteral("registry")); }

RegistryHive Registry::hive(RegRoot root) const { return RegistryHive(m_dir, root); }

QString Registry::hiveFile(RegRoot root) const { return hive(root).filePath(); }

RegAccess Registry::access(RegRoot root) const { return hive(root).access(); }

// "\A\B\" gives [A, B]; "" or "\" gives an empty list, meaning the root itself; "A\\B" has an
// empty part and throws, as do 511 parts.
QStringList Registry::splitPath(const QString& path)
{
    QString p = path;
    if (p.startsWith(QLatin1Char('\\'))) p.remove(0, 1);
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    if (p.isEmpty()) return {};
    const QStringList parts = p.split(QLatin1Char('\\'));
    if (parts.size() > kMaxKeyDepth)
        throw ERegistryError(ERegistryError::InvalidPath,
                             QStringLiteral("Invalid registry key path: more than %1 levels").arg(kMaxKeyDepth));
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > kMaxKeyNameLength)
            throw ERegistryError(ERegistryError::InvalidPath,
                                 QStringLiteral("Invalid registry key path '%1'").arg(path));
    }
    return parts;
}

QString Registry::joinPath(const QString& base, const QString& sub)
{
    // A sub path starting with a backslash replaces the base: base "Software" and sub "Acme" give
    // "Software\Acme", sub "\X" gives "\X".
    if (sub.startsWith(QLatin1Char('\\'))) return sub;
    if (sub.isEmpty()) return base;
    if (base.isEmpty() || base == QLatin1String("\\")) return sub;
    return base.endsWith(QLatin1Char('\\')) ? base + sub : base + QLatin1Char('\\') + sub;
}

QString Registry::displayPath(RegRoot root, const QString& path)
{
    QString p = path;
    if (p.startsWith(QLatin1Char('\\'))) p.remove(0, 1);
    // "\Software" under LocalMachine shows as "HKEY_LOCAL_MACHINE\Software".
    return p.isEmpty() ? regRootName(root) : regRootName(root) + QLatin1Char('\\') + p;
}

bool Registry::keyExists(RegRoot root, const QString& path) const
{
    const QStringList parts = splitPath(path);
    return hive(root).load().find(parts) != nullptr;
}

void Registry::createKey(RegRoot root, const QString& path)
{
    const QStringList parts = splitPath(path);
    hive(root).modify([&](RegNode& tree) {
        // An existing key reports no change; otherwise each missing part is created in turn and
        // existing parts keep their spelling.
        if (tree.find(parts)) return false;
        RegNode* n = &tree;
        for (const QString& p : parts) n = &n->ensureChild(p);
        return true;
    });
}

bool Registry::deleteKey(RegRoot root, const QString& path)
{
    QStringList parts = splitPath(path);
    // Empty parts would mean the root.
    if (parts.isEmpty())
        throw ERegistryError(ERegistryError::InvalidPath,
                             QStringLiteral("The root key %1 cannot be deleted").arg(regRootName(root)));
    const QString last = parts.takeLast();
    bool removed = false;
    hive(root).modify([&](RegNode& tree) {
        RegNode* parent = tree.find(parts);
        // A missing parent or child gives false and no change; a removed key takes its whole
        // subtree with it.
        removed = parent && parent->removeChild(last);
        return removed;
    });
    return removed;
}

// Returns a copy of the key with its subtree; a missing key throws NotFound.
RegNode Registry::existingKey(RegRoot root, const QString& path) const
{
    const RegNode tree = hive(root).load();
    const RegNode* n = tree.find(splitPath(path));
    if (!n) throw notFound(root, path);
    return *n;
}

QStringList Registry::subKeys(RegRoot root, const QString& path) const
{
    QStringList names;
    for (const RegNode& s : existingKey(root, path).subkeys) names << s.name;
    return names;
}

QStringList Registry::valueNames(RegRoot root, const QString& path) const
{
    QStringList names;
    for (const RegNamedValue& v : existingKey(root, path).values) names << v.name;
    return names;
}

// A missing key or value gives nullopt rather than an exception; a malformed path still throws
// from splitPath.
std::optional<RegValue> Registry::readValue(RegRoot root, const QString& path, const QString& name) const
{
    const RegNode tree = hive(root).load();
    const RegNode* n = tree.find(splitPath(path));
    const RegNamedValue* v = n ? n->value(name) : nullptr;
    if (!v) return std::nullopt;
    return v->value;
}

std::optional<RegType> Registry::valueType(RegRoot root, const QString& path, const QString& name) const
{
    const std::optional<RegValue> v = readValue(root, path, name);
    if (!v) return std::nullopt;
    return v->type;
}

void Registry::modifyKey(RegRoot root, const QString& path, const std::function<bool(RegNode&)>& fn)
{
    const QStringList parts = splitPath(path);
    hive(root).modify([&](RegNode& tree) {
        RegNode* n = tree.find(parts);
        // The exception leaves through modify's callback, so a missing key is never created here.
        if (!n) throw notFound(root, path);
        return fn(*n);
    });
}

void Registry::writeValue(RegRoot root, const QString& path, const QString& name, const RegValue& value)
{
    modifyKey(root, path, [&](RegNode& n) {
        const RegNamedValue* old = n.value(name);
        // Writing an equal value reports no change; a name differing only in case is the same
        // value, and its first spelling is kept.
        if (old && old->value == value) return false;
        n.setValue(name, value);
        return true;
    });
}

bool Registry::deleteValue(RegRoot root, const QString& path, const QString& name)
{
    const QStringList parts = splitPath(path);
    bool removed = false;
    hive(root).modify([&](RegNode& tree) {
        RegNode* n = tree.find(parts);
        removed = n && n->removeValue(name);
        return removed;
    });
    return removed;
}

QByteArray Registry::keySecurity(RegRoot root, const QString& path) const
{
    return existingKey(root, path).security;
}

void Registry::setKeySecurity(RegRoot root, const QString& path, const QByteArray& descriptor)
{
    // A key is owned by the administrators or by whoever sets it, never given away.
    Sid owner;
    // A descriptor whose owner cannot be read passes this check; otherwise the owner must be the
    // administrators or the caller's own effective uid, which for root is forUser(0).
    if (SecurityDescriptor::ownerOf(descriptor, &owner) && !(owner == Sid::administrators())
        && !(owner == Sid::forUser(quint32(::geteuid()))))
        throw ERegistryError(ERegistryError::AccessDenied,
                             QStringLiteral("The owner of %1 may only be Administrators or the caller")
                                 .arg(displayPath(root, path)));
    modifyKey(root, path, [&](RegNode& n) {
        // Setting the same descriptor again reports no change.
        if (n.security == descriptor) return false;
        n.security = descriptor;
        return true;
    });
}
