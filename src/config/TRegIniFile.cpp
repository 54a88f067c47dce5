#include "TRegIniFile.h"

#include "ERegistryError.h"

#include <limits>

TRegIniFile::TRegIniFile(const QString& keyPath) : TRegIniFile(keyPath, RegRoot::CurrentUser) {}

TRegIniFile::TRegIniFile(const QString& keyPath, RegRoot root) : TRegIniFile(keyPath, root, false) {}

TRegIniFile::TRegIniFile(const QString& keyPath, RegRoot root, bool readOnly)
    : m_root(root), m_keyPath(keyPath), m_readOnly(readOnly)
{
    if (m_readOnly) {
        // A reader that takes a hive it cannot read (damaged, too large, closed
        // to it) for an empty one would run on defaults as if they were stored.
        if (m_registry.keyExists(m_root, keyPath)) m_current = keyPath;
        return;
    }
    try {
        if (m_registry.canWrite(m_root)) {
            if (!m_registry.keyExists(m_root, keyPath)) m_registry.createKey(m_root, keyPath);
            m_current = keyPath;
        }
    } catch (const ERegistryError&) {
        // Failing to open is silent; a damaged hive still shows on the first read.
        m_current.reset();
    }
}

TRegIniFile::~TRegIniFile() = default;

std::optional<QString> TRegIniFile::openSection(const QString& section) const
{
    const QString path = Registry::joinPath(m_current.value_or(QString()), section);
    // Sections are opened with full access too; without it nothing can be opened.
    if (m_readOnly ? !m_current || m_registry.access(m_root) == RegAccess::None : !m_registry.canWrite(m_root)) {
        // The defaults then stand for what is stored, unless the hive is there
        // but broken: that is said, not covered by the defaults.
        if (!m_readOnly && m_registry.access(m_root) == RegAccess::ReadOnly) m_registry.keyExists(m_root, QString());
        return std::nullopt;
    }
    if (!m_registry.keyExists(m_root, path)) return std::nullopt;
    return path;
}

std::optional<QString> TRegIniFile::readText(const QString& section, const QString& ident) const
{
    const std::optional<QString> path = openSection(section);
    if (!path) return std::nullopt;
    const std::optional<RegValue> v = m_registry.readValue(m_root, *path, ident);
    if (!v) return std::nullopt;
    if (!v->isText())
        throw ERegistryError(ERegistryError::InvalidType, QStringLiteral("Invalid data type for '%1'").arg(ident));
    return v->text;
}

std::optional<int> TRegIniFile::parseInteger(const QString& text)
{
    bool ok = false;
    qint64 n = 0;
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        const QString digits = text.mid(2);
        // Up to 32 bits; 0xFFFFFFFF reads as -1 like any 32-bit register value.
        ok = digits.size() <= 8;
        for (QChar c : digits) ok = ok && QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (ok) n = static_cast<qint32>(digits.toUInt(nullptr, 16));
    } else {
        // Plain decimal: an optional sign and digits, nothing else.
        int i = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
        ok = i < text.size() && text.size() - i <= 10;
        for (; ok && i < text.size(); ++i) ok = text[i].isDigit() && text[i].unicode() < 128;
        if (ok) n = text.toLongLong(&ok, 10);
        ok = ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    }
    if (!ok) return std::nullopt;
    return static_cast<int>(n);
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    return readText(section, ident).value_or(def);
}

int TRegIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const std::optional<QString> text = readText(section, ident);
    if (!text) return def;
    return parseInteger(*text).value_or(def);
}

bool TRegIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const QString path = Registry::joinPath(m_current.value_or(QString()), section);
    const auto failed = [](ERegistryError::Kind kind, const QString& text, const ERegistryError& cause) {
        // A damaged hive keeps its own message: it names the file to repair.
        return cause.kind() == ERegistryError::Damaged ? cause : ERegistryError(kind, text);
    };
    try {
        if (!m_registry.canWrite(m_root))
            throw ERegistryError(ERegistryError::AccessDenied, Registry::displayPath(m_root, path));
        if (!m_registry.keyExists(m_root, path)) m_registry.createKey(m_root, path);
    } catch (const ERegistryError& e) {
        throw failed(ERegistryError::CreateFailed, QStringLiteral("Failed to create key %1").arg(section), e);
    }
    try {
        m_registry.writeValue(m_root, path, ident, RegValue::string(value));
    } catch (const ERegistryError& e) {
        throw failed(ERegistryError::SetFailed, QStringLiteral("Failed to set data for '%1'").arg(ident), e);
    }
}

void TRegIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TRegIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TRegIniFile::ReadString(const ConfigValue& v) const
{
    return ReadString(v.sectionName(), v.identName(), v.defaultString());
}

int TRegIniFile::ReadInteger(const ConfigValue& v) const
{
    return ReadInteger(v.sectionName(), v.identName(), v.defaultInteger());
}

bool TRegIniFile::ReadBool(const ConfigValue& v) const
{
    return ReadBool(v.sectionName(), v.identName(), v.defaultBool());
}
