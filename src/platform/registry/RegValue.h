#pragma once
// Typed registry values and the names of the roots and types, shared by the
// hive store and everything that reads or writes the registry.
#include <QByteArray>
#include <QString>

enum class RegRoot { LocalMachine, CurrentUser, ClassesRoot };

enum class RegType { String, ExpandString, DWord, Binary };

// What this process may do with a hive: "full" means it can write it.
enum class RegAccess { None, ReadOnly, Full };

struct RegValue {
    RegType type = RegType::String;
    QString text;       // String and ExpandString
    quint32 dword = 0;  // DWord
    QByteArray binary;  // Binary

    static RegValue string(const QString& s);
    static RegValue expandString(const QString& s);
    static RegValue fromDWord(quint32 v);
    static RegValue fromBinary(const QByteArray& b);

    bool isText() const { return type == RegType::String || type == RegType::ExpandString; }
    bool operator==(const RegValue& o) const;
    bool operator!=(const RegValue& o) const { return !(*this == o); }
};

QString regRootName(RegRoot r);  // "HKEY_LOCAL_MACHINE", ...
QString regTypeName(RegType t);  // "REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_BINARY"
// False when the name is not one of the four type names.
bool regTypeFromName(const QString& name, RegType* type);
