/*
 * Maps each configuration family to its registry root and key path, and finds an entry of the
 * value table by family, section and value name.
 */
#include "ConfigValues.h"

namespace ConfigValues {

RegRoot familyRoot(ConfigFamily f)
{
    // The two service families live under the local machine, while the console and token
    // initializer live under the current user.
    switch (f) {
    case ConfigFamily::AuthService:
    case ConfigFamily::AcctService: return RegRoot::LocalMachine;
    case ConfigFamily::Console:
    case ConfigFamily::TokenInitializer: return RegRoot::CurrentUser;
    }
    return RegRoot::LocalMachine;
}

QString familyPath(ConfigFamily f)
{
    switch (f) {
    case ConfigFamily::AuthService: return QString::fromLatin1(kAuthServiceKey);
    case ConfigFamily::AcctService: return QString::fromLatin1(kAcctServiceKey);
    case ConfigFamily::Console: return QString::fromLatin1(kConsoleKey);
    case ConfigFamily::TokenInitializer: return QString::fromLatin1(kTokenInitializerKey);
    }
    return QString();
}

const ConfigValue* find(ConfigFamily family, const QString& section, const QString& ident)
{
    // This is a linear scan of kAll where the first entry matching the family and both names wins,
    // so "udpport" in "udp" for the authentication family finds AuthUDPPort.
    for (const ConfigValue& v : kAll) {
        // A value without a fixed section (window positions) is found under any section.
        const bool sectionMatches =
            !v.section || v.sectionName().compare(section, Qt::CaseInsensitive) == 0;
        if (v.family == family && sectionMatches &&
            v.identName().compare(ident, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

}  // namespace ConfigValues
