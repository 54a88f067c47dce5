/*
 * Builds typed values through factories that set the type and one payload field, compares values
 * by type and the payload that type uses, and maps roots and types to their Windows-style names
 * through switches and one shared table.
 */
#include "RegValue.h"

namespace {
RegValue textValue(RegType type, const QString& s)
{
    RegValue v;
    v.type = type;
    v.text = s;
    return v;
}
}  // namespace

RegValue RegValue::string(const QString& s) { return textValue(RegType::String, s); }

RegValue RegValue::expandString(const QString& s) { return textValue(RegType::ExpandString, s); }

RegValue RegValue::fromDWord(quint32 d)
{
    RegValue v;
    v.type = RegType::DWord;
    v.dword = d;
    return v;
}

RegValue RegValue::fromBinary(const QByteArray& b)
{
    RegValue v;
    v.type = RegType::Binary;
    v.binary = b;
    return v;
}

bool RegValue::operator==(const RegValue& o) const
{
    // Fields the type does not use are ignored: two DWord values with the same number are equal
    // whatever their text holds.
    if (type != o.type) return false;
    switch (type) {
    case RegType::String:
    case RegType::ExpandString: return text == o.text;
    case RegType::DWord: return dword == o.dword;
    case RegType::Binary: return binary == o.binary;
    }
    // Reached only by a type outside the enum.
    return false;
}

QString regRootName(RegRoot r)
{
    switch (r) {
    case RegRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return QString();
}

namespace {
struct TypeName {
    RegType type;
    const char* name;
};
const TypeName kTypeNames[] = {
    {RegType::String, "REG_SZ"},
    {RegType::ExpandString, "REG_EXPAND_SZ"},
    {RegType::DWord, "REG_DWORD"},
    {RegType::Binary, "REG_BINARY"},
};
}  // namespace

QString regTypeName(RegType t)
{
    for (const TypeName& n : kTypeNames)
        if (n.type == t) return QLatin1String(n.name);
    return QString();
}

// Names must match exactly, case included: "reg_sz" is refused. type may be null to test a name
// only.
bool regTypeFromName(const QString& name, RegType* type)
{
    for (const TypeName& n : kTypeNames) {
        if (name == QLatin1String(n.name)) {
            if (type) *type = n.type;
            return true;
        }
    }
    return false;
}
