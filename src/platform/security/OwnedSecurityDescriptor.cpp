/*
 * Loads self-relative bytes into this object's absolute sd through makeAbsolute, offering its own
 * dacl, sacl, owner and group members as part buffers, each with the largest size a part may have.
 */
#include "OwnedSecurityDescriptor.h"

bool OwnedSecurityDescriptor::load(const QByteArray& selfRelative)
{
    // No part of a sound descriptor is larger than these.
    quint32 sdSize = SecurityDescriptor::MinLength;
    quint32 daclSize = Acl::MaxLength;
    quint32 saclSize = Acl::MaxLength;
    quint32 ownerSize = Sid::lengthRequired(Sid::MaxSubAuthorities);
    quint32 groupSize = ownerSize;
    return SecurityDescriptor::makeAbsolute(selfRelative, &sd, &sdSize, &dacl, &daclSize, &sacl,
                                            &saclSize, &owner, &ownerSize, &group, &groupSize);
}
