#pragma once
// One key of a hive in memory: its name as first spelt, its security blob,
// its values in the order they were first written and its subkeys sorted by
// name. Names compare case-insensitively.
#include "RegValue.h"

#include <QString>
#include <vector>

struct RegNamedValue {
    QString name;
    RegValue value;
};

class RegNode {
public:
    QString name;
    QByteArray security;  // opaque security descriptor, empty when none was set
    std::vector<RegNamedValue> values;
    std::vector<RegNode> subkeys;

    static bool sameName(const QString& a, const QString& b);

    RegNode* child(const QString& childName);
    const RegNode* child(const QString& childName) const;
    // The existing child of that name, or a new one spelt as given.
    RegNode& ensureChild(const QString& childName);
    bool removeChild(const QString& childName);

    // Walks parts from this node; nullptr when a part is missing.
    const RegNode* find(const QStringList& parts) const;
    RegNode* find(const QStringList& parts);

    const RegNamedValue* value(const QString& valueName) const;
    // Replaces the data of an existing value (keeping its spelling) or appends it.
    void setValue(const QString& valueName, const RegValue& v);
    bool removeValue(const QString& valueName);
};
