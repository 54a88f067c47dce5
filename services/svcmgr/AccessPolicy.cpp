/*
 * Builds the default security descriptors for the service manager and its services, and checks a
 * caller's identifiers against a descriptor. checkService and checkManager share check() and
 * differ only in the generic mapping they pass. identifiersOf produces the identifier list that
 * both checks take.
 */
#include "AccessPolicy.h"

#include "AccessCheck.h"
#include "Accounts.h"
#include "LastError.h"
#include "ScmTypes.h"
#include "SecurityDescriptor.h"
#include "SystemMessages.h"

#include <unistd.h>

namespace {

const GenericMapping& managerMapping()
{
    using namespace AccessRights;
    // Generic read, write, execute and all, in that order, each translated to manager rights.
    static const GenericMapping m{ReadControl | Scm::ManagerEnumerate | Scm::ManagerQueryLockStatus,
                                  ReadControl | Scm::ManagerCreateService | Scm::ManagerModifyBootConfig,
                                  ReadControl | Scm::ManagerConnect | Scm::ManagerLock, Scm::ManagerAllAccess};
    return m;
}

QByteArray buildDescriptor(quint32 adminMask, quint32 everyoneMask)
{
    Sid admins = Sid::administrators();
    Sid everyone = Sid::everyone();
    Acl dacl;
    // The ACL is sized exactly for its two allowed entries: the header, two entry headers with
    // their masks, and both identifiers.
    dacl.initialize(Acl::HeaderLength + 2 * Ace::HeaderAndMaskLength + admins.length() + everyone.length(),
                    Acl::Revision);
    dacl.addAccessAllowedAce(Acl::Revision, adminMask, admins);
    dacl.addAccessAllowedAce(Acl::Revision, everyoneMask, everyone);
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    // Administrators are owner and group, so they also receive the owner's implied rights in
    // check().
    sd.setOwner(&admins, false);
    sd.setGroup(&admins, false);
    sd.setDacl(true, &dacl, false);
    return sd.toSelfRelative();
}

quint32 check(const QByteArray& descriptor, const QVector<Sid>& ids, quint32 desired, const GenericMapping& mapping,
              quint32* granted)
{
    using namespace AccessRights;
    *granted = 0;
    if (!SecurityDescriptor::isValidSelfRelative(descriptor)) return SysErr::InvalidSecurityDescr;
    // MaximumAllowed is stripped before mapping, so wanted holds only the rights named explicitly.
    const quint32 wanted = AccessCheck::mapGeneric(desired & ~MaximumAllowed, mapping);
    // Access to system security is never granted by this check.
    if (wanted & AccessSystemSecurity) return SysErr::PrivilegeNotHeld;
    // A handle opened for no right at all is allowed and can do nothing.
    if (wanted == 0 && !(desired & MaximumAllowed)) return 0;

    quint32 allowed = 0;
    // Asks for every right the DACL allows; a failure other than a bad descriptor leaves nothing
    // allowed.
    if (!AccessCheck::check(descriptor, ids, MaximumAllowed, mapping, &allowed)) {
        if (LastError::get() == SysErr::InvalidSecurityDescr) return SysErr::InvalidSecurityDescr;
        allowed = 0;
    }
    // The owner's implied rights.
    Sid owner;
    if (SecurityDescriptor::ownerOf(descriptor, &owner) && ids.contains(owner)) allowed |= ReadControl | WriteDac;
    // With MaximumAllowed the grant is everything allowed plus what was named. It fails when a
    // named right is missing or when nothing at all is allowed; for example, allowed = ReadControl
    // and wanted = 0 grant ReadControl and return 0.
    if (desired & MaximumAllowed) {
        *granted = allowed | wanted;
        return (wanted & ~allowed) == 0 && allowed ? 0 : SysErr::AccessDenied;
    }
    if (wanted & ~allowed) return SysErr::AccessDenied;
    *granted = wanted;
    return 0;
}

}  // namespace

QVector<Sid> AccessPolicy::identifiersOf(uid_t uid, gid_t gid)
{
    QVector<Sid> ids = Accounts::identifiersOf(quint32(uid), quint32(gid));
    const uid_t self = ::geteuid();
    // A process not running as root adds the administrators identifier for callers with its own
    // uid, so they get the administrators' entries of the default descriptors; under root nothing
    // is added.
    if (self != 0 && uid == self && !ids.contains(Sid::administrators())) ids << Sid::administrators();
    return ids;
}

QByteArray AccessPolicy::defaultServiceSecurity()
{
    // Administrators get all service rights and everyone gets read-only service access.
    return buildDescriptor(AccessRights::ServiceAllAccess, Scm::ServiceReadOnlyAccess);
}

QByteArray AccessPolicy::defaultManagerSecurity()
{
    return buildDescriptor(Scm::ManagerAllAccess, Scm::ManagerConnect | Scm::ManagerEnumerate
                                                      | Scm::ManagerQueryLockStatus | AccessRights::ReadControl);
}

quint32 AccessPolicy::checkService(const QByteArray& descriptor, const QVector<Sid>& identifiers, quint32 desired,
                                   quint32* granted)
{
    return check(descriptor, identifiers, desired, GenericMapping::service(), granted);
}

quint32 AccessPolicy::checkManager(const QByteArray& descriptor, const QVector<Sid>& identifiers, quint32 desired,
                                   quint32* granted)
{
    return check(descriptor, identifiers, desired, managerMapping(), granted);
}
