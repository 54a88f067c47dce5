/*
 * Connects the generic security object to a registry key. ReadSecurity loads the key's stored
 * descriptor, or a built default when it has none, and imports only its discretionary list;
 * ApplySecurity merges the object's descriptor into the key's existing one so only that list
 * changes. Registry failures arrive as ERegistryError, and codeOf turns them into system codes
 * raised as ESecObjError.
 */
#include "TSecureReg.h"

#include "AccessCheck.h"
#include "ERegistryError.h"
#include "ESecObjError.h"
#include "LastError.h"
#include "SystemMessages.h"

#include <QFileInfo>

namespace {

// The system's code for a registry failure.
quint32 codeOf(const ERegistryError& e, bool writing)
{
    switch (e.kind()) {
    case ERegistryError::AccessDenied:
        return SysErr::AccessDenied;
    case ERegistryError::Damaged:
        return SysErr::RegistryCorrupt;
    case ERegistryError::NotFound:
        return SysErr::FileNotFound;
    case ERegistryError::InvalidPath:
        return SysErr::BadKey;
    default:
        // Kinds not listed above get the generic read or write failure, chosen by the caller's
        // flag.
        return writing ? SysErr::CantWriteKey : SysErr::CantReadKey;
    }
}

}  // namespace

QByteArray TSecureReg::defaultKeySecurity(const Registry& registry, RegRoot root)
{
    QVector<Sid> holders{Sid::administrators()};
    const QFileInfo hive(registry.hiveFile(root));
    // uint(-2) stands for a missing hive file; it and owner 0 add no second holder.
    const uint owner = hive.exists() ? hive.ownerId() : uint(-2);
    if (owner != uint(-2) && owner != 0)
        holders.append(Sid::forUser(owner));
    // Sized exactly for one allowing entry per holder: the list header, then each entry's header
    // and mask plus its identifier's length.
    quint32 size = Acl::HeaderLength;
    for (const Sid& s : holders)
        size += Ace::HeaderAndMaskLength + s.length();
    Acl dacl;
    dacl.initialize(size, Acl::Revision);
    for (const Sid& s : holders)
        dacl.addAccessAllowedAce(Acl::Revision, AccessRights::KeyAllAccess, s);
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    sd.setDacl(true, &dacl, false);
    return sd.toSelfRelative();
}

void TSecureReg::ApplySecurity()
{
    quint32 result = SysErr::Success;
    try {
        if (!Key.open)
            raise(QStringLiteral("Invalid Key Handle"), SysErr::InvalidHandle);
        QByteArray merged;
        // An empty self-relative form means the conversion failed or there is no descriptor at
        // all.
        const QByteArray ours = Descriptor ? Descriptor->toSelfRelative() : QByteArray();
        if (ours.isEmpty()) {
            // With a descriptor the failing conversion's last error is used; without one,
            // InvalidParameter.
            result = Descriptor ? LastError::get() : SysErr::InvalidParameter;
        } else {
            try {
                const QByteArray existing = Key.registry.keySecurity(Key.root, Key.path);
                // Merging only DaclInformation keeps the key's stored owner, group and audit list.
                if (!SecurityDescriptor::mergeParts(existing, SecurityDescriptor::DaclInformation,
                                                    ours, &merged))
                    result = LastError::get();
                else
                    Key.registry.setKeySecurity(Key.root, Key.path, merged);
            } catch (const ERegistryError& e) {
                // A failed read of the existing descriptor is mapped with writing set as well.
                result = codeOf(e, true);
            }
        }
        if (result != SysErr::Success)
            raise(QStringLiteral("RegSetKeySecurity Failed"), result);
    } catch (...) {
        // Released on failure too, before the exception goes on to the caller.
        ReleaseSecurity();
        throw;
    }
    ReleaseSecurity();
}

void TSecureReg::ReadSecurity()
{
    if (!Key.open)
        raise(QStringLiteral("Invalid Key Handle"), SysErr::InvalidHandle);
    QByteArray stored;
    try {
        stored = Key.registry.keySecurity(Key.root, Key.path);
    } catch (const ERegistryError& e) {
        raise(QStringLiteral("RegGetKeySecurity Failed"), codeOf(e, false));
    }
    // A key with no descriptor of its own answers with the default.
    if (stored.isEmpty())
        stored = defaultKeySecurity(Key.registry, Key.root);
    QByteArray daclPart;
    // Only the discretionary list goes into the object; ImportDescriptor replaces all of its
    // parts.
    if (!SecurityDescriptor::selectParts(stored, SecurityDescriptor::DaclInformation, &daclPart))
        raiseLastError(QStringLiteral("RegGetKeySecurity Failed"));
    ImportDescriptor(daclPart);
}
