#pragma once
// Section/ident access to one registry key: a section is a subkey of the key,
// an ident a value name in it. Every value is stored as text (REG_SZ);
// integers as decimal text, booleans as "0"/"1".
//
// Construction opens the key with full access, creating it when missing. When
// that fails (the hive cannot be written by this process, or it is damaged)
// the accessor silently has no current key: reads then look for the section
// directly under the root and, without write access, return their defaults.
// A hive that can be read but is damaged or too large is still reported on
// the first read (ERegistryError naming the file), never taken for defaults.
// Nothing is cached: every call goes to the hive, so an accessor reflects
// what other processes wrote. Failures are ERegistryError.
#include "ConfigValues.h"
#include "Registry.h"

#include <QString>
#include <optional>

class TRegIniFile {
public:
    // The console's own keys live under HKEY_CURRENT_USER.
    explicit TRegIniFile(const QString& keyPath);
    virtual ~TRegIniFile();

    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    // Missing section or value: the default. An empty string is a present value.
    // A value that is not REG_SZ/REG_EXPAND_SZ raises "Invalid data type for '<ident>'".
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Decimal text, or hexadecimal after "0x"/"0X" when the text is longer than
    // two characters; anything else gives the default.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // Read as an integer with default 0/1; any non-zero number is true.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;

    // Create the section when missing ("Failed to create key <section>") and
    // write the text ("Failed to set data for '<ident>'").
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);

    // The same, by an entry of the value table (its section, name and default).
    QString ReadString(const ConfigValue& v) const;
    int ReadInteger(const ConfigValue& v) const;
    bool ReadBool(const ConfigValue& v) const;

    // What a wrapper of the opened key (its security object) binds to.
    RegRoot RootKey() const { return m_root; }
    QString KeyPath() const { return m_keyPath; }          // as asked for
    bool HasCurrentKey() const { return m_current.has_value(); }
    QString CurrentPath() const { return m_current.value_or(QString()); }
    Registry& registry() { return m_registry; }

    // The integer reading rule on its own (also used where a value is read as text first).
    static std::optional<int> parseInteger(const QString& text);

protected:
    TRegIniFile(const QString& keyPath, RegRoot root);
    // readOnly: the key is opened for reading only and never created (the
    // services read their keys from a hive they may not write). A hive that
    // cannot be read raises ERegistryError here instead of giving defaults.
    TRegIniFile(const QString& keyPath, RegRoot root, bool readOnly);

private:
    // The section's key path when it can be opened with full access and exists.
    std::optional<QString> openSection(const QString& section) const;
    std::optional<QString> readText(const QString& section, const QString& ident) const;

    Registry m_registry;
    RegRoot m_root;
    QString m_keyPath;
    std::optional<QString> m_current;
    bool m_readOnly = false;
};
