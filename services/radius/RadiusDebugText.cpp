/*
 * Turns a parsed packet into one readable line: the code's name and the identifier, then each
 * attribute as "name = value". The table below gives, per known attribute type, its name and how
 * its value is shown; types missing from it are named "Attr-N" and shown as hex, and unknown codes
 * as "Code-N".
 */
#include "RadiusDebugText.h"

#include "LogText.h"
#include "RadiusPacket.h"
#include "RadiusValue.h"

#include <QHash>

namespace {
enum class Shown { Text, Integer, Address, Masked, Hex };

struct Known {
    const char* name;
    Shown shown;
};

// Built once at first use; a function-local static is initialised thread-safely, so several
// threads may call describe at once.
const QHash<int, Known>& known()
{
    static const QHash<int, Known> table = {
        {1, {"User-Name", Shown::Text}},          {2, {"User-Password", Shown::Masked}},
        {3, {"CHAP-Password", Shown::Masked}},    {4, {"NAS-IP-Address", Shown::Address}},
        {5, {"NAS-Port", Shown::Integer}},        {6, {"Service-Type", Shown::Integer}},
        {7, {"Framed-Protocol", Shown::Integer}}, {8, {"Framed-IP-Address", Shown::Address}},
        {9, {"Framed-IP-Netmask", Shown::Address}}, {11, {"Filter-Id", Shown::Text}},
        {12, {"Framed-MTU", Shown::Integer}},     {18, {"Reply-Message", Shown::Text}},
        {24, {"State", Shown::Masked}},           {25, {"Class", Shown::Hex}},
        {26, {"Vendor-Specific", Shown::Hex}},    {27, {"Session-Timeout", Shown::Integer}},
        {28, {"Idle-Timeout", Shown::Integer}},   {30, {"Called-Station-Id", Shown::Text}},
        {31, {"Calling-Station-Id", Shown::Text}}, {32, {"NAS-Identifier", Shown::Text}},
        {33, {"Proxy-State", Shown::Hex}},
        {60, {"CHAP-Challenge", Shown::Hex}},     {61, {"NAS-Port-Type", Shown::Integer}},
        {79, {"EAP-Message", Shown::Hex}},        {80, {"Message-Authenticator", Shown::Masked}},
    };
    return table;
}
}  // namespace

QString RadiusDebugText::codeName(int code)
{
    switch (code) {
    case RadiusPacket::AccessRequest: return QStringLiteral("Access-Request");
    case RadiusPacket::AccessAccept: return QStringLiteral("Access-Accept");
    case RadiusPacket::AccessReject: return QStringLiteral("Access-Reject");
    case RadiusPacket::AccountingRequest: return QStringLiteral("Accounting-Request");
    case RadiusPacket::AccountingResponse: return QStringLiteral("Accounting-Response");
    case RadiusPacket::AccessChallenge: return QStringLiteral("Access-Challenge");
    case RadiusPacket::StatusServer: return QStringLiteral("Status-Server");
    }
    // E.g. code 40 gives "Code-40".
    return QStringLiteral("Code-%1").arg(code);
}

QString RadiusDebugText::attributeName(int type)
{
    const auto it = known().constFind(type);
    return it == known().constEnd() ? QStringLiteral("Attr-%1").arg(type) : QString::fromLatin1(it->name);
}

QString RadiusDebugText::describe(const RadiusPacket& p)
{
    // The first part, e.g. "Access-Request id 7"; each attribute then adds a part such as
    // "NAS-Port = 5", joined with ", ".
    QStringList parts{QStringLiteral("%1 id %2").arg(codeName(p.code)).arg(p.identifier)};
    for (const RadiusAttribute& a : p.attributes) {
        const auto it = known().constFind(a.type);
        const Shown shown = it == known().constEnd() ? Shown::Hex : it->shown;
        QString v;
        switch (shown) {
        // Anybody can send any bytes: a line break or a terminal escape in a
        // name must not forge a line or reach the administrator's terminal.
        case Shown::Text:
            // Bytes that are not valid UTF-8 become replacement characters in fromUtf8 before
            // printable sees them.
            v = QLatin1Char('"') + LogText::printable(QString::fromUtf8(a.value), RadiusPacket::MaxValueSize)
                + QLatin1Char('"');
            break;
        // Integers and addresses are decoded with the dictionary type names "integer" and
        // "ipaddr".
        case Shown::Integer: v = RadiusValue::decode(QStringLiteral("integer"), a.value); break;
        case Shown::Address: v = RadiusValue::decode(QStringLiteral("ipaddr"), a.value); break;
        // Only the length is shown, e.g. a 16-byte password gives "<hidden, 16 bytes>".
        case Shown::Masked: v = QStringLiteral("<hidden, %1 bytes>").arg(a.value.size()); break;
        // Hex with no separators, e.g. bytes 0x01 0xff give "0x01ff"; an empty value gives just
        // "0x".
        case Shown::Hex: v = QStringLiteral("0x") + QString::fromLatin1(a.value.toHex()); break;
        }
        parts << QStringLiteral("%1 = %2").arg(attributeName(a.type), v);
    }
    return parts.join(QStringLiteral(", "));
}
