#pragma once
// How a vendor lays out its attributes inside Vendor-Specific: a type field
// of 1, 2 or 4 bytes, a length field of 0, 1 or 2 bytes, and for some a
// continuation byte after them. Stored in VENDOR.VendorFormat as "T,L" or
// "T,L,c", the form of a dictionary file's "format=" option.
#include <QString>

#include <optional>

struct VendorLayout {
    int typeSize = 1;
    int lengthSize = 1;
    bool continuation = false;

    // "2,1", "4,0", "1,1,c" and the like; nullopt for any other text. A
    // continuation byte only follows one-byte type and length fields.
    static std::optional<VendorLayout> parse(const QString& text);
    QString text() const;
    // The highest attribute number the type field holds.
    quint32 maxType() const;
    bool holdsType(qint64 type) const { return type >= 0 && quint64(type) <= maxType(); }
};
