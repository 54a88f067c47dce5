/*
 * Keeps one key's values and subkeys in vectors searched linearly by case-insensitive name.
 * ensureChild inserts a new subkey at its sorted place, so the subkey list stays ordered, while
 * values keep the order they were added. Pointers and references from child, find, value and
 * ensureChild point into these vectors and become invalid when an insert or erase on the same
 * vector moves its elements.
 */
#include "RegNode.h"

#include <QStringList>
#include <algorithm>

bool RegNode::sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

RegNode* RegNode::child(const QString& childName)
{
    for (RegNode& n : subkeys)
        if (sameName(n.name, childName)) return &n;
    return nullptr;
}

const RegNode* RegNode::child(const QString& childName) const
{
    // The const lookup reuses the non-const one, which changes nothing.
    return const_cast<RegNode*>(this)->child(childName);
}

RegNode& RegNode::ensureChild(const QString& childName)
{
    if (RegNode* n = child(childName)) return *n;
    // The new child goes before the first name that sorts after it, ignoring case: with "Alpha"
    // and "Gamma" present, "beta" lands between them. This keeps the order only if the list was
    // sorted already.
    auto at = std::find_if(subkeys.begin(), subkeys.end(), [&](const RegNode& n) {
        return n.name.compare(childName, Qt::CaseInsensitive) > 0;
    });
    RegNode fresh;
    fresh.name = childName;
    return *subkeys.insert(at, std::move(fresh));
}

bool RegNode::removeChild(const QString& childName)
{
    auto it = std::find_if(subkeys.begin(), subkeys.end(),
                           [&](const RegNode& n) { return sameName(n.name, childName); });
    if (it == subkeys.end()) return false;
    subkeys.erase(it);
    return true;
}

const RegNode* RegNode::find(const QStringList& parts) const
{
    const RegNode* n = this;
    for (const QString& p : parts) {
        n = n->child(p);
        if (!n) return nullptr;
    }
    return n;
}

RegNode* RegNode::find(const QStringList& parts)
{
    // Empty parts return this node itself.
    return const_cast<RegNode*>(static_cast<const RegNode*>(this)->find(parts));
}

const RegNamedValue* RegNode::value(const QString& valueName) const
{
    for (const RegNamedValue& v : values)
        if (sameName(v.name, valueName)) return &v;
    return nullptr;
}

void RegNode::setValue(const QString& valueName, const RegValue& v)
{
    for (RegNamedValue& existing : values) {
        if (sameName(existing.name, valueName)) {
            existing.value = v;
            return;
        }
    }
    values.push_back({valueName, v});
}

bool RegNode::removeValue(const QString& valueName)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegNamedValue& v) { return sameName(v.name, valueName); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}
