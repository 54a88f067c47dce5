/*
 * Converts a vendor's attribute layout to and from its "T,L" or "T,L,c" text, and gives the
 * largest type number its type field can carry. parse accepts only layouts that text() can write
 * back.
 */
#include "VendorLayout.h"

#include <QStringList>

std::optional<VendorLayout> VendorLayout::parse(const QString& text)
{
    const QStringList f = text.trimmed().split(QLatin1Char(','));
    // Surrounding blanks go before the split and again around each field, so " 2 , 1 " parses like
    // "2,1".
    if (f.size() < 2 || f.size() > 3) return std::nullopt;
    bool typeOk = false, lengthOk = false;
    VendorLayout l;
    l.typeSize = f.at(0).trimmed().toInt(&typeOk);
    l.lengthSize = f.at(1).trimmed().toInt(&lengthOk);
    if (!typeOk || !lengthOk) return std::nullopt;
    if (l.typeSize != 1 && l.typeSize != 2 && l.typeSize != 4) return std::nullopt;
    if (l.lengthSize < 0 || l.lengthSize > 2) return std::nullopt;
    if (f.size() == 3) {
        // Any letter case is accepted: "1,1,C" parses and is written back as "1,1,c".
        if (f.at(2).trimmed().compare(QLatin1String("c"), Qt::CaseInsensitive) != 0) return std::nullopt;
        if (l.typeSize != 1 || l.lengthSize != 1) return std::nullopt;
        l.continuation = true;
    }
    return l;
}

QString VendorLayout::text() const
{
    return QStringLiteral("%1,%2%3").arg(typeSize).arg(lengthSize).arg(continuation ? QStringLiteral(",c") : QString());
}

quint32 VendorLayout::maxType() const
{
    // For typeSize 2 this is (1 << 16) - 1 = 65535. Four bytes is handled on its own because
    // shifting a 32-bit value by 32 is undefined.
    return typeSize >= 4 ? 0xFFFFFFFFu : (quint32(1) << (8 * typeSize)) - 1;
}
