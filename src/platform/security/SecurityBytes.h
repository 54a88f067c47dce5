#pragma once
// Little-endian field access inside the byte forms of identifiers, lists and
// descriptors. Callers check bounds before reading.
#include <QByteArray>
#include <QtEndian>

namespace SecurityBytes {

inline quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
inline quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }
inline void put16(char* p, quint16 v) { qToLittleEndian<quint16>(v, p); }
inline void put32(char* p, quint32 v) { qToLittleEndian<quint32>(v, p); }

}  // namespace SecurityBytes
