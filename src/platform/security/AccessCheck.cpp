/*
 * Decides whether a set of identifiers gets a requested access under a descriptor's discretionary
 * list. The request and each entry's mask both pass through mapGeneric, so generic bits are
 * compared as the concrete rights a GenericMapping gives for the object kind. The descriptor
 * overload walks the entries in order, keeping allowed and denied masks, and reports failures
 * through LastError; the byte overload loads a stored descriptor and hands it on.
 */
#include "AccessCheck.h"

#include "LastError.h"
#include "OwnedSecurityDescriptor.h"
#include "SystemMessages.h"

using namespace AccessRights;

const GenericMapping& GenericMapping::service()
{
    static const GenericMapping m{
        ReadControl | ServiceQueryConfig | ServiceQueryStatus | ServiceInterrogate
            | ServiceEnumerateDependents,
        ReadControl | ServiceChangeConfig,
        ReadControl | ServiceStart | ServiceStop | ServicePauseContinue | ServiceUserDefinedControl,
        ServiceAllAccess};
    return m;
}

const GenericMapping& GenericMapping::registryKey()
{
    static const GenericMapping m{KeyRead, KeyWrite, KeyRead, KeyAllAccess};
    return m;
}

// Keeps the non-generic bits and ORs in what each set generic bit stands for;
// GenericRead|ServiceStart under the service mapping becomes 0x2009D.
quint32 AccessCheck::mapGeneric(quint32 mask, const GenericMapping& mapping)
{
    quint32 out = mask & ~GenericMask;
    if (mask & GenericRead)
        out |= mapping.read;
    if (mask & GenericWrite)
        out |= mapping.write;
    if (mask & GenericExecute)
        out |= mapping.execute;
    if (mask & GenericAll)
        out |= mapping.all;
    return out;
}

bool AccessCheck::check(const SecurityDescriptor& sd, const QVector<Sid>& identifiers,
                        quint32 desired, const GenericMapping& mapping, quint32* granted)
{
    if (granted)
        *granted = 0;
    if (!sd.isValid())
        return false;
    const bool maximum = desired & MaximumAllowed;
    const quint32 wanted = mapGeneric(desired & ~MaximumAllowed, mapping);
    if (wanted & AccessSystemSecurity)
        return LastError::fail(SysErr::PrivilegeNotHeld);
    if (!maximum && wanted == 0)
        return LastError::fail(SysErr::AccessDenied);

    bool present = false;
    Acl* dacl = nullptr;
    sd.getDacl(&present, &dacl, nullptr);
    // What MaximumAllowed yields when there is no discretionary list.
    const quint32 everything = mapping.all | StandardRightsRequired | Synchronize;
    if (!present || !dacl) {
        if (granted)
            *granted = maximum ? (everything | wanted) : wanted;
        return true;
    }

    const auto holds = [&identifiers](const Sid& s) { return identifiers.contains(s); };
    quint32 allowed = 0;
    quint32 denied = 0;
    // Example: "deny Everyone ServiceStop" then "allow Everyone ServiceAllAccess". Asking
    // ServiceStart passes the denial, records 0x20 as denied, then allowed becomes 0xF01DF and the
    // loop stops early. Asking ServiceStop breaks at the denial with nothing allowed and is
    // refused.
    for (quint32 i = 0; i < dacl->count(); ++i) {
        Ace ace;
        if (!dacl->getAce(i, &ace))
            return LastError::fail(SysErr::InvalidSecurityDescr);
        // Inherit-only entries bear only on child objects; audit and alarm entries match neither
        // branch below.
        if ((ace.flags & Ace::InheritOnly) || !holds(ace.sid))
            continue;
        const quint32 mask = mapGeneric(ace.mask, mapping);
        if (ace.type == Ace::AccessAllowed) {
            // A right denied by an earlier entry is never added by a later allowing one.
            allowed |= mask & ~denied;
        } else if (ace.type == Ace::AccessDenied) {
            if (!maximum && (mask & wanted & ~allowed))
                break;  // an earlier denial of a right still wanted settles it
            denied |= mask & ~allowed;
        }
        if (!maximum && (wanted & ~allowed) == 0)
            break;
    }
    // MaximumAllowed needs at least one allowed right, plus every right named beside it.
    const bool ok = maximum ? (allowed != 0 && (wanted & ~allowed) == 0) : (wanted & ~allowed) == 0;
    if (!ok)
        return LastError::fail(SysErr::AccessDenied);
    if (granted)
        *granted = maximum ? allowed : wanted;
    return true;
}

bool AccessCheck::check(const QByteArray& selfRelative, const QVector<Sid>& identifiers,
                        quint32 desired, const GenericMapping& mapping, quint32* granted)
{
    if (granted)
        *granted = 0;
    OwnedSecurityDescriptor stored;
    if (!stored.load(selfRelative))
        return false;
    return check(stored.sd, identifiers, desired, mapping, granted);
}
