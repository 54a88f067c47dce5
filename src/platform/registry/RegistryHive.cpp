/*
 * Reads and writes one registry hive file. load opens the file and parses its JSON text into a
 * RegNode tree through TreeReader. serialize turns a tree back into text with writeKey. modify
 * joins the two as a read-modify-write, holding an flock on a separate .lock file beside the hive
 * through HiveLock for the whole call. The new text goes to a hidden temporary in the same folder,
 * which is then renamed over the hive. Every failure becomes an ERegistryError: errno becomes
 * AccessDenied or Io, and any fault in the format is Damaged.
 */
#include "RegistryHive.h"

#include "ERegistryError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kFormat[] = "quillmarsh-registry-hive";

QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Permission errors and a read-only filesystem become AccessDenied, so callers can tell them apart
// from other failures; every other errno is Io.
ERegistryError::Kind kindOf(int err)
{
    return (err == EACCES || err == EPERM || err == EROFS) ? ERegistryError::AccessDenied
                                                           : ERegistryError::Io;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// AT_EACCESS checks against the effective user and group, the same ids that open and rename will
// use, rather than the real ones.
bool canAccess(const QString& path, int mode)
{
    return faccessat(AT_FDCWD, native(path).constData(), mode, AT_EACCESS) == 0;
}

// The exclusive lock that serialises writers of one hive across processes.
class HiveLock {
public:
    // The lock file is created with mode 0600 when it is missing. A process that may not open it
    // for writing falls back to read-only, and flock grants an exclusive lock on such a descriptor
    // too.
    explicit HiveLock(const QString& path)
    {
        const QByteArray p = native(path);
        m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno == EACCES) m_fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            const int err = errno;
            throw ERegistryError(kindOf(err), QStringLiteral("Cannot open the registry lock file %1: %2")
                                                  .arg(path, sysError(err)));
        }
        // flock blocks until every other holder releases the lock; a signal that interrupts the
        // wait only restarts it.
        int rc;
        do rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(m_fd);
            throw ERegistryError(ERegistryError::Io,
                                 QStringLiteral("Cannot lock the registry hive %1: %2").arg(path, sysError(err)));
        }
    }
    // The lock lasts exactly as long as this object, so it is released on every way out of modify,
    // whether by return or by throw; copying is deleted so the descriptor is closed only once.
    ~HiveLock()
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int m_fd = -1;
};

// Parses one key object; `where` names the key in error texts.
class TreeReader {
public:
    // damaged builds the exception that already names the hive file, so each message here only has
    // to say what is wrong and where.
    explicit TreeReader(const std::function<ERegistryError(const QString&)>& damaged)
        : m_damaged(damaged)
    {
    }

    // Walks one key object recursively and checks it fully. A key that passes has a non-empty name
    // without a backslash (the root has none), a well-formed security blob and value list, and no
    // value name or subkey name held twice.
    RegNode readKey(const QJsonObject& o, const QString& where, bool isRoot) const
    {
        RegNode n;
        if (!isRoot) {
            const QJsonValue name = o.value(QLatin1String("name"));
            if (!name.isString() || name.toString().isEmpty() ||
                name.toString().contains(QLatin1Char('\\')))
                throw m_damaged(QStringLiteral("a key under '%1' has no valid name").arg(where));
            n.name = name.toString();
        }
        // here is the key's full path with a trailing backslash, used in messages: the root is \,
        // its child Software is \Software\, and Run below that is \Software\Run\.
        const QString here = isRoot ? QStringLiteral("\\") : where + n.name + QLatin1Char('\\');
        if (o.contains(QLatin1String("security")))
            n.security = hex(o.value(QLatin1String("security")), QStringLiteral("security of key '%1'").arg(here));

        // A missing list counts as empty, which matches writeKey leaving empty lists out; anything
        // present that is not an array is damage.
        const QJsonValue values = o.value(QLatin1String("values"));
        if (!values.isUndefined() && !values.isArray())
            throw m_damaged(QStringLiteral("the values of key '%1' are not a list").arg(here));
        for (const QJsonValue& v : values.toArray()) {
            if (!v.isObject()) throw m_damaged(QStringLiteral("a value of key '%1' is not an object").arg(here));
            const QJsonObject vo = v.toObject();
            const QJsonValue name = vo.value(QLatin1String("name"));
            // Only the JSON type of a value name is checked, so an empty value name is accepted,
            // unlike an empty key name.
            if (!name.isString()) throw m_damaged(QStringLiteral("a value of key '%1' has no name").arg(here));
            const QString vn = name.toString();
            if (n.value(vn)) throw m_damaged(QStringLiteral("key '%1' holds the value '%2' twice").arg(here, vn));
            n.values.push_back({vn, readValue(vo, QStringLiteral("value '%1' of key '%2'").arg(vn, here))});
        }

        const QJsonValue subkeys = o.value(QLatin1String("subkeys"));
        if (!subkeys.isUndefined() && !subkeys.isArray())
            throw m_damaged(QStringLiteral("the subkeys of key '%1' are not a list").arg(here));
        for (const QJsonValue& s : subkeys.toArray()) {
            if (!s.isObject()) throw m_damaged(QStringLiteral("a subkey of key '%1' is not an object").arg(here));
            // The duplicate test looks at the children read so far, before the new child is added,
            // so the second of two equal names is the one reported.
            RegNode child = readKey(s.toObject(), here, false);
            if (n.child(child.name))
                throw m_damaged(QStringLiteral("key '%1' holds the subkey '%2' twice").arg(here, child.name));
            n.subkeys.push_back(std::move(child));
        }
        return n;
    }

private:
    // The stored type name picks the branch, and the data must have the JSON shape that writeKey
    // gives that type.
    RegValue readValue(const QJsonObject& vo, const QString& what) const
    {
        RegType type;
        const QString typeName = vo.value(QLatin1String("type")).toString();
        if (!regTypeFromName(typeName, &type))
            throw m_damaged(QStringLiteral("%1 has an unknown type '%2'").arg(what, typeName));
        const QJsonValue data = vo.value(QLatin1String("data"));
        switch (type) {
        case RegType::String:
        case RegType::ExpandString:
            if (!data.isString()) throw m_damaged(QStringLiteral("%1 holds no text").arg(what));
            return type == RegType::String ? RegValue::string(data.toString())
                                           : RegValue::expandString(data.toString());
        case RegType::DWord: {
            // JSON numbers arrive as doubles, so the value must be whole and lie in 0 to
            // 4294967295. 7 passes; 7.5 fails because the cast to qint64 gives 7; -1 and
            // 4294967296 fail the range test. A non-number yields the default -1 and fails as
            // well.
            const double d = data.toDouble(-1);
            if (!data.isDouble() || d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<qint64>(d)))
                throw m_damaged(QStringLiteral("%1 is not a 32-bit unsigned number").arg(what));
            return RegValue::fromDWord(static_cast<quint32>(static_cast<qint64>(d)));
        }
        case RegType::Binary: return RegValue::fromBinary(hex(data, what));
        }
        // Reached only for a type outside the four cases above.
        throw m_damaged(what);
    }

    // Accepts only an even count of hex digits, in either case, so fromHex never drops half a byte
    // or skips a bad character. "0aFF" gives two bytes, "0aF" is refused, and an empty string
    // gives an empty array.
    QByteArray hex(const QJsonValue& v, const QString& what) const
    {
        const QString s = v.toString();
        bool ok = v.isString() && s.size() % 2 == 0;
        for (QChar c : s)
            ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
        if (!ok) throw m_damaged(QStringLiteral("%1 is not hexadecimal data").arg(what));
        return QByteArray::fromHex(s.toLatin1());
    }

    std::function<ERegistryError(const QString&)> m_damaged;
};

// The counterpart of TreeReader: the root has no name, and security, values and subkeys are left
// out when empty, which the reader then takes as empty.
QJsonObject writeKey(const RegNode& n, bool isRoot)
{
    QJsonObject o;
    if (!isRoot) o.insert(QLatin1String("name"), n.name);
    if (!n.security.isEmpty()) o.insert(QLatin1String("security"), QString::fromLatin1(n.security.toHex()));
    QJsonArray values;
    for (const RegNamedValue& v : n.values) {
        QJsonObject vo;
        vo.insert(QLatin1String("name"), v.name);
        vo.insert(QLatin1String("type"), regTypeName(v.value.type));
        switch (v.value.type) {
        case RegType::String:
        case RegType::ExpandString: vo.insert(QLatin1String("data"), v.value.text); break;
        // Written as qint64 so that a value above 2147483647 stays a positive whole number in the
        // JSON.
        case RegType::DWord: vo.insert(QLatin1String("data"), static_cast<qint64>(v.value.dword)); break;
        case RegType::Binary: vo.insert(QLatin1String("data"), QString::fromLatin1(v.value.binary.toHex())); break;
        }
        values.append(vo);
    }
    if (!values.isEmpty()) o.insert(QLatin1String("values"), values);
    QJsonArray subkeys;
    for (const RegNode& s : n.subkeys) subkeys.append(writeKey(s, false));
    if (!subkeys.isEmpty()) o.insert(QLatin1String("subkeys"), subkeys);
    return o;
}

}  // namespace

// The lock file sits beside the hive with its ".hive" ending replaced: left(size - 5) drops those
// five characters, so dir/HKCU.hive is locked through dir/HKCU.lock.
RegistryHive::RegistryHive(const QString& dir, RegRoot root)
    : m_dir(dir), m_root(root), m_file(dir + QLatin1Char('/') + fileName(root)),
      m_lock(m_file.left(m_file.size() - 5) + QStringLiteral(".lock"))
{
}

QString RegistryHive::fileName(RegRoot root)
{
    switch (root) {
    case RegRoot::LocalMachine: return QStringLiteral("HKLM.hive");
    case RegRoot::CurrentUser: return QStringLiteral("HKCU.hive");
    case RegRoot::ClassesRoot: return QStringLiteral("HKCR.hive");
    }
    // Reached only for a value outside the three roots.
    return QString();
}

RegNode RegistryHive::load() const
{
    const QByteArray path = native(m_file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A missing file, or a path that runs through something that is not a folder, gives an
        // empty root rather than an error, so a registry that was never written reads as empty.
        if (err == ENOENT || err == ENOTDIR) return RegNode();
        throw ERegistryError(kindOf(err),
                             QStringLiteral("Cannot read the registry hive %1: %2").arg(m_file, sysError(err)));
    }
    // The size is checked before reading, so a file above 16 MiB is refused without being loaded
    // into memory, and the file itself is not touched.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > kMaxHiveBytes) {
        ::close(fd);
        throw ERegistryError(ERegistryError::Io, QStringLiteral("The registry hive %1 is %2 bytes, more than a hive may "
                                                                "hold (%3); it was left as it is")
                                                     .arg(m_file)
                                                     .arg(qint64(st.st_size))
                                                     .arg(kMaxHiveBytes));
    }
    QByteArray data;
    char buf[65536];
    // Reads to end of file in 64 KiB chunks, restarting any read that a signal interrupted.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw ERegistryError(kindOf(err),
                                 QStringLiteral("Cannot read the registry hive %1: %2").arg(m_file, sysError(err)));
        }
        data.append(buf, static_cast<int>(n));
    }
    ::close(fd);
    return parse(data);
}

// The checks run from the outside in: valid JSON, the format marker, a version from 1 up to
// kFormatVersion, a root name matching this hive, and only then the key tree. A file written for
// another root but stored under this name is refused rather than merged.
RegNode RegistryHive::parse(const QByteArray& data) const
{
    const auto damaged = [this](const QString& why) {
        return ERegistryError(ERegistryError::Damaged,
                              QStringLiteral("The registry hive %1 is damaged: %2. It was left as it is; "
                                             "repair or remove it.")
                                  .arg(m_file, why));
    };
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError)
        throw damaged(QStringLiteral("bad syntax at byte %1 (%2)").arg(err.offset).arg(err.errorString()));
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
        throw damaged(QStringLiteral("it is not a registry hive file"));
    const QJsonValue version = top.value(QLatin1String("version"));
    if (!version.isDouble() || version.toInt(-1) < 1)
        throw damaged(QStringLiteral("it has no valid format version"));
    if (version.toInt() > kFormatVersion)
        throw damaged(QStringLiteral("it was written in format version %1, newer than this program reads (%2)")
                          .arg(version.toInt())
                          .arg(kFormatVersion));
    const QString root = top.value(QLatin1String("root")).toString();
    if (root != regRootName(m_root))
        throw damaged(QStringLiteral("it holds the root '%1' instead of %2").arg(root, regRootName(m_root)));
    const QJsonValue key = top.value(QLatin1String("key"));
    // A file without a key member is an empty root, because toObject of an undefined value is an
    // empty object.
    if (!key.isUndefined() && !key.isObject()) throw damaged(QStringLiteral("its root key is not an object"));
    return TreeReader(damaged).readKey(key.toObject(), QString(), true);
}

QByteArray RegistryHive::serialize(const RegNode& tree) const
{
    QJsonObject top;
    top.insert(QLatin1String("format"), QLatin1String(kFormat));
    top.insert(QLatin1String("version"), kFormatVersion);
    top.insert(QLatin1String("root"), regRootName(m_root));
    top.insert(QLatin1String("key"), writeKey(tree, true));
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The order matters. The folder must exist before the lock file can be opened. The lock must be
// held before stale temporaries are removed and before the tree is read. The tree is read afresh
// under the lock, so a change another process made between calls is kept rather than overwritten.
void RegistryHive::modify(const std::function<bool(RegNode&)>& fn) const
{
    ensureDir();
    HiveLock lock(m_lock);
    removeStaleTemporaries();
    // A damaged hive throws here, before fn runs, so it is never replaced.
    RegNode tree = load();
    // When fn returns false nothing is written, so a call that changes nothing never creates a
    // hive file.
    if (!fn(tree)) return;
    const QByteArray data = serialize(tree);
    // This limit is the same one load enforces, so any hive written here can be read back.
    if (data.size() > kMaxHiveBytes)
        throw ERegistryError(ERegistryError::SetFailed,
                             QStringLiteral("The registry hive %1 would grow beyond %2 bytes").arg(m_file).arg(kMaxHiveBytes));
    replaceFile(data);
}

namespace {
// A folder made inside a folder shared with a group (the instance folder of
// root's services) is readable by that group.
void shareWithFolderGroup(const QString& path)
{
    // Acts only when the parent folder is group-searchable and belongs to a group other than this
    // process's effective group; the new folder then takes that group and mode 0750. slash <= 0
    // means there is no parent to inspect, as for /srv.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    struct stat parent;
    if (slash <= 0 || ::stat(native(path.left(slash)).constData(), &parent) != 0) return;
    if ((parent.st_mode & S_IXGRP) && parent.st_gid != ::getegid()
        && ::chown(native(path).constData(), uid_t(-1), parent.st_gid) == 0)
        ::chmod(native(path).constData(), 0750);
}
}  // namespace

// Creates each missing level of the folder path in turn: for /srv/inst/registry it tries /srv,
// then /srv/inst, then /srv/inst/registry, skipping the empty part before the leading slash.
// EEXIST is accepted at every level, so the closing stat confirms that the result really is a
// folder.
void RegistryHive::ensureDir() const
{
    // Every level we have to make is private to the owner: the hives hold secrets.
    const QStringList parts = m_dir.split(QLatin1Char('/'));
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) path += QLatin1Char('/');
        path += parts[i];
        if (path.isEmpty() || parts[i].isEmpty()) continue;
        if (::mkdir(native(path).constData(), 0700) == 0) {
            shareWithFolderGroup(path);
            continue;
        }
        if (errno == EEXIST) continue;
        const int err = errno;
        throw ERegistryError(kindOf(err),
                             QStringLiteral("Cannot create the registry folder %1: %2").arg(m_dir, sysError(err)));
    }
    struct stat st;
    const int err = ::stat(native(m_dir).constData(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (err != 0)
        throw ERegistryError(kindOf(err),
                             QStringLiteral("Cannot create the registry folder %1: %2").arg(m_dir, sysError(err)));
}

void RegistryHive::replaceFile(const QByteArray& data) const
{
    // Removes the temporary, when there is one, before building the error, so a failed write
    // leaves only the old hive behind.
    const auto fail = [this](int err, const QByteArray& tmp) {
        if (!tmp.isEmpty()) ::unlink(tmp.constData());
        return ERegistryError(kindOf(err),
                              QStringLiteral("Cannot write the registry hive %1: %2").arg(m_file, sysError(err)));
    };
    // The temporary lives in the hive's own folder so that rename stays within one filesystem and
    // is atomic. The leading dot hides it, and mkstemp replaces the six X characters with a unique
    // suffix.
    QByteArray tmp = native(m_dir + QStringLiteral("/.") + fileName(m_root) + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmp.data());  // created 0600
    if (fd < 0) throw fail(errno, QByteArray());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const char* p = data.constData();
    qsizetype left = data.size();
    // write may store fewer bytes than asked for, so the loop carries on from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw fail(err, tmp);
        }
        p += n;
        left -= n;
    }
    // The machine hive keeps the group it is shared with (the services read
    // it), never more than group read; the console's own hives are its alone.
    struct stat st;
    mode_t mode = 0600;
    // The group comes from the current hive, or from the folder when there is no hive yet. Group
    // read is granted only after chown to that group succeeds.
    if (m_root == RegRoot::LocalMachine
        && (::stat(native(m_file).constData(), &st) == 0 || ::stat(native(m_dir).constData(), &st) == 0)) {
        if ((st.st_mode & S_IRGRP) && st.st_gid != ::getegid() && ::fchown(fd, uid_t(-1), st.st_gid) == 0)
            mode = 0640;
    }
    // The data is flushed to disk before the rename, so the hive's name never points at a file
    // whose contents are not yet written.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throw fail(err, tmp);
    }
    if (::close(fd) != 0) throw fail(errno, tmp);
    // rename replaces the old hive in one step, so readers see either the old file or the new one.
    if (::rename(tmp.constData(), native(m_file).constData()) != 0) throw fail(errno, tmp);
    // Make the rename itself durable.
    const int dfd = ::open(native(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void RegistryHive::removeStaleTemporaries() const
{
    // Temporaries are only made under the lock, so any found now was left by a
    // writer that died.
    const QString prefix = QStringLiteral(".") + fileName(m_root) + QStringLiteral(".");
    // The pattern matches exactly the six characters that mkstemp adds, and Hidden is needed
    // because the names start with a dot.
    const QStringList stale = QDir(m_dir).entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale) ::unlink(native(m_dir + QLatin1Char('/') + name).constData());
}

// When the hive exists, Full needs write access to both the file and its folder, because
// replaceFile creates a temporary in the folder and renames it over the file.
RegAccess RegistryHive::access() const
{
    struct stat st;
    if (::stat(native(m_file).constData(), &st) == 0) {
        if (!canAccess(m_file, R_OK)) return RegAccess::None;
        return canAccess(m_file, W_OK) && canAccess(m_dir, W_OK | X_OK) ? RegAccess::Full
                                                                          : RegAccess::ReadOnly;
    }
    // ENOTDIR means some part of the path is a file, so nothing can be created there; any other
    // failure gives None.
    if (errno != ENOENT) return errno == ENOTDIR ? RegAccess::ReadOnly : RegAccess::None;
    // No hive yet: it can be written when its folder, or the nearest folder
    // that exists above it, can be written.
    QString dir = m_dir;
    // The walk drops one level at a time: for /srv/inst/registry it checks that path, then
    // /srv/inst, then /srv, and it ends after the level whose only slash is the first.
    while (!dir.isEmpty()) {
        if (::stat(native(dir).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) && canAccess(dir, W_OK | X_OK) ? RegAccess::Full : RegAccess::ReadOnly;
        if (errno != ENOENT) return errno == EACCES ? RegAccess::None : RegAccess::ReadOnly;
        const int slash = dir.lastIndexOf(QLatin1Char('/'));
        dir = slash > 0 ? dir.left(slash) : QString();
    }
    return RegAccess::ReadOnly;
}
