/*
 * Keeps one object's security descriptor in absolute form, with its lists and identifiers held as
 * separately owned parts that the descriptor points to. The constructor builds a default with one
 * Everyone entry in each list. GrantAccess and RevokeAccess call the subclass's ReadSecurity,
 * build a new list from the current one and pass it to install, which carries over owner, audit
 * list and group and then calls the subclass's ApplySecurity. ImportDescriptor loads a
 * self-relative descriptor into new parts, and ReleaseSecurity drops them all. Failures are thrown
 * as ESecObjError with the last system code or a fixed one.
 */
#include "TSecureableObject.h"

#include "AccessCheck.h"
#include "Accounts.h"
#include "ESecObjError.h"
#include "LastError.h"
#include "SystemMessages.h"

#include <new>

namespace {
// Gives null instead of throwing when memory runs out, so callers raise NotEnoughMemory with their
// own text.
template <typename T>
std::unique_ptr<T> allocate()
{
    return std::unique_ptr<T>(new (std::nothrow) T());
}
}  // namespace

TSecureableObject::TSecureableObject()
{
    Descriptor = allocate<SecurityDescriptor>();
    if (!Descriptor)
        raise(QStringLiteral("Not Enough Memory"), SysErr::NotEnoughMemory);
    // The absolute form holds its parts by pointer, so its header is all there
    // is to allocate; initialising it cannot overrun anything.
    if (!Descriptor->initialize(SecurityDescriptor::Revision))
        raiseLastError(QStringLiteral("InitializeSecurityDS failed"));

    // The world authority with the single sub-authority 0 is the Everyone identifier.
    Sid everyone;
    if (!everyone.initialize(Sid::WorldAuthority, 1) || !everyone.setSubAuthority(0, 0))
        raiseLastError(QStringLiteral("Initialization of Security object failed"));
    // Both lists get this size: the identifier's length plus 16 bytes, room for one entry.
    const quint32 listSize = everyone.length() + 16;

    Dacl = allocate<Acl>();
    if (!Dacl)
        raise(QStringLiteral("Not Enough Memory"), SysErr::NotEnoughMemory);
    if (!Dacl->initialize(listSize, Acl::Revision))
        raiseLastError(QStringLiteral("Initialization of Security object failed"));
    if (!Dacl->addAccessAllowedAce(Acl::Revision, AccessRights::DefaultFullAccess, everyone))
        raiseLastError(QStringLiteral("AddAccessAllowedAce failed"));
    // The descriptor keeps only the pointer, so Dacl must live as long as Descriptor uses it; the
    // same holds for Sacl below.
    if (!Descriptor->setDacl(true, Dacl.get(), false))
        raiseLastError(QStringLiteral("SetSecurityDescriptorDacl failed"));

    Sacl = allocate<Acl>();
    if (!Sacl)
        raise(QStringLiteral("Not Enough Memory"), SysErr::NotEnoughMemory);
    if (!Sacl->initialize(listSize, Acl::Revision))
        raiseLastError(QStringLiteral("Initialization of Security object failed"));
    if (!Sacl->addAuditAccessAce(Acl::Revision, AccessRights::DefaultFullAccess, everyone, true,
                                 true))
        raiseLastError(QStringLiteral("AddAuditAllowedAce failed"));
    if (!Descriptor->setSacl(true, Sacl.get(), false))
        raiseLastError(QStringLiteral("SetSecurityDescriptorSacl failed"));

    // Clears any code left over from the steps above.
    LastError::set(SysErr::Success);
}

TSecureableObject::~TSecureableObject() = default;

// Always throws; callers rely on it never returning.
void TSecureableObject::raise(const QString& text, quint32 code) { throw ESecObjError(text, code); }

void TSecureableObject::raiseLastError(const QString& text) { raise(text, LastError::get()); }

QByteArray TSecureableObject::selfRelativeDescriptor() const
{
    if (!Descriptor)
        raise(QStringLiteral("Invalid SD"), SysErr::InvalidSecurityDescr);
    const QByteArray bytes = Descriptor->toSelfRelative();
    if (bytes.isEmpty())
        raiseLastError(QStringLiteral("Invalid SD"));
    return bytes;
}

Sid TSecureableObject::LookupSid(const QString& systemName, const QString& accountName,
                                 QString* domainName)
{
    Sid sid;
    QString domain;
    // Both an unknown name and an invalid identifier fail with the last system code.
    if (!Accounts::lookupName(systemName, accountName, &sid, &domain))
        raiseLastError(QStringLiteral("LookupAccountName Failed"));
    if (!sid.isValid())
        raiseLastError(QStringLiteral("IsValidSid Failed"));
    if (domainName)
        *domainName = domain;
    return sid;
}

Acl* TSecureableObject::currentDacl(const QString& failureText) const
{
    bool present = false;
    Acl* list = nullptr;
    if (!Descriptor)
        raise(failureText, SysErr::InvalidSecurityDescr);
    if (!Descriptor->getDacl(&present, &list, nullptr))
        raiseLastError(failureText);
    // Without a list (or with the null list, which restricts nobody) there is
    // nothing an entry could be added to or removed from without changing
    // what everybody else may do.
    if (!present || !list)
        raise(failureText, SysErr::InvalidAcl);
    return list;
}

void TSecureableObject::copyEntries(const Acl& from, Acl& to, quint32 skipIndex)
{
    // Appends each entry at the end of the target, so the original order is kept, apart from the
    // skipped index.
    for (quint32 i = 0; i < from.count(); ++i) {
        if (i == skipIndex)
            continue;
        QByteArray entry;
        if (!from.getAce(i, nullptr, &entry))
            raiseLastError(QStringLiteral("GetAce Failed"));
        if (!to.addAce(from.revision(), Acl::End, entry))
            raiseLastError(QStringLiteral("AddAce Failed"));
    }
}

void TSecureableObject::install(std::unique_ptr<SecurityDescriptor> sd, std::unique_ptr<Acl> dacl,
                                const QString& aclInvalidText, const QString& sdInvalidText)
{
    if (!dacl->isValid())
        raiseLastError(aclInvalidText);
    if (!sd->isValid())
        raiseLastError(sdInvalidText);
    if (!sd->setDacl(true, dacl.get(), false))
        raiseLastError(QStringLiteral("SetSecurityDescriptorDacl Failed"));
    // The defaulted flags come from the current Descriptor before it is replaced; Owner, Sacl and
    // Group stay owned here and the new descriptor only points at them.
    bool present = false;
    bool defaulted = false;
    if (Owner) {
        Descriptor->getOwner(nullptr, &defaulted);
        if (!sd->setOwner(Owner.get(), defaulted))
            raiseLastError(QStringLiteral("SetSecurityDescriptorOwner Failed"));
    }
    if (Sacl) {
        Descriptor->getSacl(&present, nullptr, &defaulted);
        if (!sd->setSacl(true, Sacl.get(), defaulted))
            raiseLastError(QStringLiteral("SetSecurityDescriptorSacl Failed"));
    }
    if (Group) {
        Descriptor->getGroup(nullptr, &defaulted);
        if (!sd->setGroup(Group.get(), defaulted))
            raiseLastError(QStringLiteral("SetSecurityDescriptorGroup Failed"));
    }
    // Moving the unique pointers keeps their addresses, so sd's pointer to the list stays valid;
    // the old descriptor and list are freed here.
    Descriptor = std::move(sd);
    Dacl = std::move(dacl);
    // The subclass writes the result out; TSecureReg's version then releases all parts.
    ApplySecurity();
}

bool TSecureableObject::GrantAccess(const QString& systemName, const QString& accountName,
                                    quint32 accessMask, bool allow)
{
    // The lookup comes first, so an unknown account changes nothing.
    const Sid sid = LookupSid(systemName, accountName);
    ReadSecurity();
    const Acl* old = currentDacl(QStringLiteral("GetSecurityDescriptorDacl failed"));

    // One more entry: its 8 bytes of header and mask plus the identifier.
    const quint32 newSize = old->size() + 12 - 4 + sid.length();
    auto dacl = allocate<Acl>();
    if (!dacl)
        raise(QStringLiteral("Memory Allocation Failed"), SysErr::NotEnoughMemory);
    auto sd = allocate<SecurityDescriptor>();
    if (!sd)
        raise(QStringLiteral("Memory Allocation Failed"), SysErr::NotEnoughMemory);
    if (!sd->initialize(SecurityDescriptor::Revision))
        raiseLastError(QStringLiteral("InitializeSecurityDescriptor Failed"));
    if (!dacl->initialize(newSize, Acl::Revision))
        raiseLastError(QStringLiteral("InitializeAcl Failed"));

    // A denying entry goes before the copied ones and an allowing one after them, since entries
    // are checked in list order.
    if (!allow && !dacl->addAccessDeniedAce(Acl::Revision, accessMask, sid))
        raiseLastError(QStringLiteral("AddAccessDeniedAce Failed"));
    // Acl::End, the value RevokeAccess uses for no match, skips no index.
    copyEntries(*old, *dacl, Acl::End);
    if (allow && !dacl->addAccessAllowedAce(Acl::Revision, accessMask, sid))
        raiseLastError(QStringLiteral("AddAccessAllowedAce Failed"));

    install(std::move(sd), std::move(dacl), QStringLiteral("Invalid ACL"),
            QStringLiteral("Invalid SD"));
    // Returns true or throws; it never returns false.
    return true;
}

bool TSecureableObject::RevokeAccess(const QString& accountName, const QString& systemName)
{
    const Sid sid = LookupSid(systemName, accountName);
    ReadSecurity();
    const Acl* old = currentDacl(QStringLiteral("GetTheDescriptor Failed"));

    quint32 match = Acl::End;
    quint32 matchSize = 0;
    // Stops at the first entry for the identifier; later entries for the same account stay.
    for (quint32 i = 0; i < old->count() && match == Acl::End; ++i) {
        Ace ace;
        if (!old->getAce(i, &ace))
            raiseLastError(QStringLiteral("GetAce Failed"));
        // Entry types without an identifier are not compared.
        if (Ace::carriesSid(ace.type) && ace.sid == sid) {
            match = i;
            matchSize = ace.size;
        }
    }
    // No entry for the account raises PrivilegeNotHeld.
    if (match == Acl::End)
        raise(QStringLiteral("GetAce Failed"), SysErr::PrivilegeNotHeld);

    // Exactly the old size minus the removed entry.
    const quint32 newSize = old->size() - matchSize;
    auto dacl = allocate<Acl>();
    auto sd = allocate<SecurityDescriptor>();
    if (!dacl || !sd)
        raise(QStringLiteral("Low Memory"), SysErr::NotEnoughMemory);
    if (!sd->initialize(SecurityDescriptor::Revision))
        raiseLastError(QStringLiteral("InitializeSecurityDescriptor Failed"));
    if (!dacl->initialize(newSize, Acl::Revision))
        raiseLastError(QStringLiteral("InitializeAcl Failed"));
    copyEntries(*old, *dacl, match);

    install(std::move(sd), std::move(dacl), QStringLiteral("IsValidAcl Failed"),
            QStringLiteral("IsValidSecurityDescriptor Failed"));
    return true;
}

void TSecureableObject::ImportDescriptor(const QByteArray& selfRelative)
{
    try {
        quint32 sdSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
        // The first call, with no buffers, only reports each part's size; InsufficientBuffer is
        // the expected failure.
        if (!SecurityDescriptor::makeAbsolute(selfRelative, nullptr, &sdSize, nullptr, &daclSize,
                                              nullptr, &saclSize, nullptr, &ownerSize, nullptr,
                                              &groupSize)
            && LastError::get() != SysErr::InsufficientBuffer)
            raiseLastError(QStringLiteral("MakeAbsoluteSD Failed"));

        // The old parts go before the new ones are allocated.
        ReleaseSecurity();
        Descriptor = allocate<SecurityDescriptor>();
        // A part of size 0 is absent from the source and stays null, and the second makeAbsolute
        // gets null for it.
        if (daclSize)
            Dacl = allocate<Acl>();
        if (saclSize)
            Sacl = allocate<Acl>();
        if (ownerSize)
            Owner = allocate<Sid>();
        if (groupSize)
            Group = allocate<Sid>();
        if (!Descriptor || (daclSize && !Dacl) || (saclSize && !Sacl) || (ownerSize && !Owner)
            || (groupSize && !Group))
            raise(QStringLiteral("Low Memory"), SysErr::NotEnoughMemory);

        if (!SecurityDescriptor::makeAbsolute(selfRelative, Descriptor.get(), &sdSize, Dacl.get(),
                                              &daclSize, Sacl.get(), &saclSize, Owner.get(),
                                              &ownerSize, Group.get(), &groupSize))
            raiseLastError(QStringLiteral("MakeAbsoluteSD Failed"));
    } catch (...) {
        // On any failure the object keeps no parts, not a half-filled descriptor.
        ReleaseSecurity();
        throw;
    }
}

void TSecureableObject::ReleaseSecurity()
{
    // Afterwards Descriptor is null, so selfRelativeDescriptor and currentDacl raise
    // InvalidSecurityDescr until new parts are imported.
    Descriptor.reset();
    Dacl.reset();
    Sacl.reset();
    Owner.reset();
    Group.reset();
}
