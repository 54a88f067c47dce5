/*
 * Converts a service entry to and from the JSON object the service database stores. configJson
 * holds only the configuration fields. toJson adds the name, the base64 descriptor, the status and
 * the delete mark. fromJson reads them back and fills defaults for whatever is absent.
 */
#include "ServiceEntry.h"

#include "ScmMessage.h"

#include <QJsonArray>

QJsonObject ServiceEntry::configJson() const
{
    // Numbers go in as doubles because JSON numbers are doubles; every 32-bit value fits exactly.
    return QJsonObject{
        {QStringLiteral("serviceType"), double(serviceType)},
        {QStringLiteral("startType"), double(startType)},
        {QStringLiteral("errorControl"), double(errorControl)},
        {QStringLiteral("binaryPathName"), binaryPathName},
        {QStringLiteral("loadOrderGroup"), loadOrderGroup},
        {QStringLiteral("tagId"), double(tagId)},
        {QStringLiteral("dependencies"), QJsonArray::fromStringList(dependencies)},
        {QStringLiteral("serviceStartName"), serviceStartName},
        {QStringLiteral("displayName"), displayName},
    };
}

QJsonObject ServiceEntry::toJson() const
{
    QJsonObject o = configJson();
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("security"), QString::fromLatin1(security.toBase64()));
    o.insert(QStringLiteral("status"), ScmMessage::fromStatus(status));
    // The mark is written only when set; fromJson reads an absent key as false.
    if (markedForDelete) o.insert(QStringLiteral("markedForDelete"), true);
    return o;
}

bool ServiceEntry::fromJson(const QJsonObject& o, ServiceEntry* out)
{
    ServiceEntry e;
    e.name = o.value(QStringLiteral("name")).toString();
    e.binaryPathName = o.value(QStringLiteral("binaryPathName")).toString();
    // Only the name and the presence of the security string are required; the binary path may be
    // empty.
    if (e.name.isEmpty() || !o.value(QStringLiteral("security")).isString()) return false;
    // A missing display name falls back to the service name, e.g. an entry named "backup" without
    // displayName shows as "backup".
    e.displayName = o.value(QStringLiteral("displayName")).toString(e.name);
    e.loadOrderGroup = o.value(QStringLiteral("loadOrderGroup")).toString();
    for (const QJsonValue& d : o.value(QStringLiteral("dependencies")).toArray()) e.dependencies << d.toString();
    e.serviceStartName = o.value(QStringLiteral("serviceStartName")).toString(QStringLiteral("LocalSystem"));
    e.serviceType = ScmMessage::u32(o, QStringLiteral("serviceType"), Scm::ServiceWin32OwnProcess);
    e.startType = ScmMessage::u32(o, QStringLiteral("startType"), Scm::DemandStart);
    e.errorControl = ScmMessage::u32(o, QStringLiteral("errorControl"), Scm::ErrorNormal);
    e.tagId = ScmMessage::u32(o, QStringLiteral("tagId"));
    e.security = QByteArray::fromBase64(o.value(QStringLiteral("security")).toString().toLatin1());
    e.status = ScmMessage::toStatus(o.value(QStringLiteral("status")).toObject());
    e.markedForDelete = o.value(QStringLiteral("markedForDelete")).toBool();
    *out = e;
    return true;
}
