#pragma once
// One access control entry: a 4-byte header (type, flags, little-endian
// 16-bit size), the 32-bit access mask, then the identifier. Its size is
// 8 + the identifier's length.
#include "Sid.h"

class Ace {
public:
    enum Type : quint8 { AccessAllowed = 0, AccessDenied = 1, SystemAudit = 2, SystemAlarm = 3 };
    enum Flag : quint8 {
        ObjectInherit = 0x01,
        ContainerInherit = 0x02,
        NoPropagateInherit = 0x04,
        InheritOnly = 0x08,
        Inherited = 0x10,
        SuccessfulAccess = 0x40,
        FailedAccess = 0x80,
    };
    static constexpr quint32 HeaderAndMaskLength = 8;
    static constexpr quint32 MaxSize = 0xFFFF;

    quint8 type = AccessAllowed;
    quint8 flags = 0;
    quint16 size = 0;
    quint32 mask = 0;
    Sid sid;  // for the four kinds above; empty for others

    // The entry's bytes; empty (last error 1337) for an identifier that is not valid.
    static QByteArray build(quint8 type, quint8 flags, quint32 mask, const Sid& sid);
    // Reads the entry at the start of data. False (last error 1336) when the
    // entry does not fit in available bytes, its size is not a multiple of 4
    // or below 8, or a kind that carries an identifier holds an invalid one.
    static bool parse(const char* data, quint32 available, Ace* out);
    static bool carriesSid(quint8 type) { return type <= SystemAlarm; }
};
