#pragma once
// A descriptor made absolute from its stored form together with the parts it
// points at, for readers that only look at it (access checks, listings).
#include "SecurityDescriptor.h"

class OwnedSecurityDescriptor {
public:
    OwnedSecurityDescriptor() = default;
    // The descriptor points into this object.
    OwnedSecurityDescriptor(const OwnedSecurityDescriptor&) = delete;
    OwnedSecurityDescriptor& operator=(const OwnedSecurityDescriptor&) = delete;

    // False (last error 1338) for bytes that are not a sound self-relative descriptor.
    bool load(const QByteArray& selfRelative);

    SecurityDescriptor sd;
    Acl dacl;
    Acl sacl;
    Sid owner;
    Sid group;
};
