#pragma once
// Access rights and the check of a requested access against a descriptor's
// discretionary list, for the objects this system secures (services and
// registry keys).
#include "SecurityDescriptor.h"

#include <QVector>

namespace AccessRights {
// Standard rights.
constexpr quint32 Delete = 0x00010000;
constexpr quint32 ReadControl = 0x00020000;
constexpr quint32 WriteDac = 0x00040000;
constexpr quint32 WriteOwner = 0x00080000;
constexpr quint32 Synchronize = 0x00100000;
constexpr quint32 StandardRightsRequired = 0x000F0000;
constexpr quint32 AccessSystemSecurity = 0x01000000;
constexpr quint32 MaximumAllowed = 0x02000000;
// Generic rights, mapped per kind of object.
constexpr quint32 GenericAll = 0x10000000;
constexpr quint32 GenericExecute = 0x20000000;
constexpr quint32 GenericWrite = 0x40000000;
constexpr quint32 GenericRead = 0x80000000;
constexpr quint32 GenericMask = GenericAll | GenericExecute | GenericWrite | GenericRead;

// Service rights.
constexpr quint32 ServiceQueryConfig = 0x0001;
constexpr quint32 ServiceChangeConfig = 0x0002;
constexpr quint32 ServiceQueryStatus = 0x0004;
constexpr quint32 ServiceEnumerateDependents = 0x0008;
constexpr quint32 ServiceStart = 0x0010;
constexpr quint32 ServiceStop = 0x0020;
constexpr quint32 ServicePauseContinue = 0x0040;
constexpr quint32 ServiceInterrogate = 0x0080;
constexpr quint32 ServiceUserDefinedControl = 0x0100;
constexpr quint32 ServiceAllAccess = 0xF01FF;
// Service manager rights.
constexpr quint32 ScManagerAllAccess = 0xF003F;

// Registry key rights.
constexpr quint32 KeyQueryValue = 0x0001;
constexpr quint32 KeySetValue = 0x0002;
constexpr quint32 KeyCreateSubKey = 0x0004;
constexpr quint32 KeyEnumerateSubKeys = 0x0008;
constexpr quint32 KeyNotify = 0x0010;
constexpr quint32 KeyCreateLink = 0x0020;
constexpr quint32 KeyRead = 0x20019;
constexpr quint32 KeyWrite = 0x20006;
constexpr quint32 KeyAllAccess = 0xF003F;

// The full mask of the console's default descriptor: generic all together
// with every standard and specific right.
constexpr quint32 DefaultFullAccess = 0x101FFFFF;
}  // namespace AccessRights

struct GenericMapping {
    quint32 read;
    quint32 write;
    quint32 execute;
    quint32 all;

    static const GenericMapping& service();
    static const GenericMapping& registryKey();
};

class AccessCheck {
public:
    // mask with each generic right replaced by the rights it stands for.
    static quint32 mapGeneric(quint32 mask, const GenericMapping& mapping);

    // True when identifiers are granted every right of desired. Entries are
    // taken in list order: a denying entry that names a right not yet granted
    // refuses the request; allowing entries add rights. No discretionary list
    // (or the null list) grants everything; an empty list grants nothing.
    // MaximumAllowed asks for every right the list allows (granted if any).
    // *granted receives the rights granted. Failure: 5 access denied, 1314
    // for AccessSystemSecurity, 1338 for a damaged descriptor. A request for
    // no right at all is refused.
    static bool check(const SecurityDescriptor& sd, const QVector<Sid>& identifiers,
                      quint32 desired, const GenericMapping& mapping, quint32* granted = nullptr);
    static bool check(const QByteArray& selfRelative, const QVector<Sid>& identifiers,
                      quint32 desired, const GenericMapping& mapping, quint32* granted = nullptr);
};
