/*
 * Moves the authentication settings between the configuration store and plain fields, and handles
 * the blocked-address file beside them. Load and Save use the same ConfigValues keys, except that
 * Load also falls back to the older packet length key, which Save never writes. The static helpers
 * read and write the blocked list as CRLF lines and check address entries and single-line text for
 * the window.
 */
#include "TAuthSettings.h"

#include "InstanceDir.h"
#include "TNewReg.h"

#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QFile>
#include <QRegularExpression>

namespace V = ConfigValues;

void TAuthSettings::Load(const TNewReg& reg, QString* portError)
{
    attackCheckTime = reg.ReadInteger(V::AttackCheckTime);
    attackErrorThreshold = reg.ReadInteger(V::AttackErrorThreshold);
    udpPort = reg.ReadInteger(V::AuthUDPPort);
    // The service reads "PacketLength" first: showing "Max Packet Length"
    // here would write the old length back on the next save.
    packetLength = reg.ReadInteger(V::PacketLength.sectionName(), V::PacketLength.identName(),
                                   reg.ReadInteger(V::MaxPacketLength));
    alarmType = reg.ReadInteger(V::AlarmType);
    mailAlertTo = reg.ReadString(V::MailAlertTo);
    mailServer = reg.ReadString(V::MailServer);
    const QString port = reg.ReadString(V::MailServerPort.sectionName(), V::MailServerPort.identName(),
                                        V::MailServerPort.defaultString());
    // Surrounding spaces are ignored, so " 25 " gives 25. Text such as "25a" leaves mailServerPort
    // as it was and fills portError when one is given.
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    if (ok) mailServerPort = p;
    else if (portError) *portError = QStringLiteral("'%1' is not a valid integer value").arg(port);
    threads = reg.ReadInteger(V::AuthThreads);
    multiSessionDetect = reg.ReadBool(V::MultiSessionDetect);
    logErrors = reg.ReadBool(V::LogErrors);
    logAccepts = reg.ReadBool(V::LogAccepts);
    logRequests = reg.ReadBool(V::LogRequests);
    logChallenge = reg.ReadBool(V::LogChallenge);
    pagerNumber = reg.ReadString(V::PagerNumber);
    pagerServiceNumber = reg.ReadString(V::PagerServiceNumber);
    modemPort = reg.ReadString(V::ModemPort);
    modemBaud = reg.ReadString(V::ModemBaud);
    modemInitStr = reg.ReadString(V::ModemInitStr);
    modemDialStr = reg.ReadString(V::ModemDialStr);
    requireMessageAuthenticator = reg.ReadBool(V::RequireMessageAuthenticator);
    requireMessageAuthenticatorNas = reg.ReadString(V::RequireMessageAuthenticatorNas);
}

void TAuthSettings::Save(TNewReg& reg) const
{
    // Each helper writes through the key's section and identifier, so the defaults held by the
    // keys play no part in saving.
    auto integer = [&](const ConfigValue& v, int value) { reg.WriteInteger(v.sectionName(), v.identName(), value); };
    auto text = [&](const ConfigValue& v, const QString& value) { reg.WriteString(v.sectionName(), v.identName(), value); };
    auto flag = [&](const ConfigValue& v, bool value) { reg.WriteBool(v.sectionName(), v.identName(), value); };
    integer(V::AuthUDPPort, udpPort);
    integer(V::PacketLength, packetLength);
    integer(V::AttackCheckTime, attackCheckTime);
    integer(V::AttackErrorThreshold, attackErrorThreshold);
    integer(V::AlarmType, alarmType);
    text(V::MailAlertTo, mailAlertTo);
    text(V::MailServer, mailServer);
    integer(V::MailServerPort, mailServerPort);
    integer(V::AuthThreads, threads);
    flag(V::MultiSessionDetect, multiSessionDetect);
    flag(V::LogErrors, logErrors);
    flag(V::LogAccepts, logAccepts);
    flag(V::LogRequests, logRequests);
    flag(V::LogChallenge, logChallenge);
    text(V::PagerNumber, pagerNumber);
    text(V::PagerServiceNumber, pagerServiceNumber);
    text(V::ModemPort, modemPort);
    text(V::ModemBaud, modemBaud);
    text(V::ModemInitStr, modemInitStr);
    text(V::ModemDialStr, modemDialStr);
    flag(V::RequireMessageAuthenticator, requireMessageAuthenticator);
    text(V::RequireMessageAuthenticatorNas, requireMessageAuthenticatorNas);
}

QString TAuthSettings::BlockedFilePath(const TNewReg& reg)
{
    const QString path = reg.ReadString(V::BlockedIPFile);
    // A relative path is taken against the instance directory; an absolute one is used as stored.
    return QDir::isRelativePath(path) ? InstanceDir::file(path) : path;
}

QStringList TAuthSettings::LoadBlocked(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty list.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Bytes are read as Latin-1, split on LF and stripped of CR: "a\r\nb\r\n" gives a, b and an
    // empty last item, which is dropped, while blank lines inside the file stay.
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool TAuthSettings::SaveBlocked(const QString& path, const QStringList& addresses, QString* error)
{
    // QSaveFile replaces the target only on commit, so a short write leaves the old list in place.
    // Every line, the last included, ends in CRLF, which LoadBlocked strips back to the same list;
    // an empty list writes an empty file.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray data;
        for (const QString& a : addresses) data += a.toLatin1() + "\r\n";
        if (f.write(data) == data.size() && f.commit()) return true;
    }
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
    return false;
}

bool TAuthSettings::IsIPv4Address(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    QHostAddress a;
    return dotted.match(text).hasMatch() && a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol;
}

bool TAuthSettings::IsBlockedEntry(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^(\\d{1,3}\\.){0,3}(\\d{1,3})?\\*$"));
    if (IsIPv4Address(text) || (text.endsWith(QLatin1Char('*')) && prefix.match(text).hasMatch())) return true;
    const int slash = int(text.indexOf(QLatin1Char('/')));
    // The part before the slash must itself be a full dotted IPv4 address.
    if (slash < 0 || !IsIPv4Address(text.left(slash))) return false;
    return QHostAddress::parseSubnet(text).second >= 0;
}

bool TAuthSettings::IsSingleLine(const QString& text)
{
    // Empty text passes; a CR or LF anywhere fails.
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}
