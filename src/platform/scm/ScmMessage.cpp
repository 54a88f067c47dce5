/*
 * Converts service status records to and from JSON objects of plain numbers, and builds and reads
 * the ok/failure replies that travel over the frames. u32 is the one reader of numeric fields, so
 * a missing or malformed field becomes a fallback value and not garbage.
 */
#include "ScmMessage.h"

#include "SystemMessages.h"

QJsonObject ScmMessage::fromStatus(const Scm::ServiceStatus& s)
{
    // JSON numbers are doubles; a double holds every quint32 value exactly, so the conversion
    // loses nothing.
    return QJsonObject{
        {QStringLiteral("serviceType"), double(s.serviceType)},
        {QStringLiteral("currentState"), double(s.currentState)},
        {QStringLiteral("controlsAccepted"), double(s.controlsAccepted)},
        {QStringLiteral("win32ExitCode"), double(s.win32ExitCode)},
        {QStringLiteral("serviceSpecificExitCode"), double(s.serviceSpecificExitCode)},
        {QStringLiteral("checkPoint"), double(s.checkPoint)},
        {QStringLiteral("waitHint"), double(s.waitHint)},
    };
}

Scm::ServiceStatus ScmMessage::toStatus(const QJsonObject& o)
{
    Scm::ServiceStatus s;
    s.serviceType = u32(o, QStringLiteral("serviceType"));
    s.currentState = u32(o, QStringLiteral("currentState"));
    s.controlsAccepted = u32(o, QStringLiteral("controlsAccepted"));
    s.win32ExitCode = u32(o, QStringLiteral("win32ExitCode"));
    s.serviceSpecificExitCode = u32(o, QStringLiteral("serviceSpecificExitCode"));
    s.checkPoint = u32(o, QStringLiteral("checkPoint"));
    s.waitHint = u32(o, QStringLiteral("waitHint"));
    return s;
}

QJsonObject ScmMessage::ok(QJsonObject extra)
{
    // "ok" is inserted last, so it overrides any "ok" key already in extra.
    extra.insert(QStringLiteral("ok"), true);
    return extra;
}

QJsonObject ScmMessage::failure(quint32 code, const QString& detail)
{
    QJsonObject o{{QStringLiteral("ok"), false}, {QStringLiteral("error"), double(code)}};
    // An empty detail is left out, so lastErrorDetail-style readers find no key rather than an
    // empty text.
    if (!detail.isEmpty()) o.insert(QStringLiteral("detail"), detail);
    return o;
}

quint32 ScmMessage::errorOf(const QJsonObject& reply)
{
    const quint32 code = u32(reply, QStringLiteral("error"));
    // A failed reply whose error is missing or 0 is reported as InvalidData, so a failure never
    // carries code 0.
    return code ? code : SysErr::InvalidData;
}

quint32 ScmMessage::u32(const QJsonObject& o, const QString& key, quint32 fallback)
{
    const QJsonValue v = o.value(key);
    // Strings, booleans, null and absent keys all yield the fallback.
    if (!v.isDouble()) return fallback;
    const double d = v.toDouble();
    // Negative or too-large numbers yield the fallback; in-range fractions are truncated, so 3.7
    // gives 3.
    if (d < 0 || d > 4294967295.0) return fallback;
    return quint32(d);
}
