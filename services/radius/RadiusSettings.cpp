/*
 * Builds the authentication service's settings from its registry key in one pass, each field read
 * by its ConfigValues name and nothing here catching what the reader throws. Three values are
 * changed after reading: a relative blocked-list path is resolved, the packet length is bounded,
 * and the list of NAS needing a Message-Authenticator becomes a set.
 */
#include "RadiusSettings.h"

#include "InstanceDir.h"
#include "RadiusPacket.h"
#include "TServiceKeyReader.h"

#include <QDir>
#include <QRegularExpression>

RadiusSettings RadiusSettings::load()
{
    namespace V = ConfigValues;
    TServiceKeyReader reg(ConfigFamily::AuthService);
    RadiusSettings s;
    s.nameDS = reg.ReadString(V::NameDS);
    s.nameTable = reg.ReadString(V::NameTable);
    s.nameCol = reg.ReadString(V::NameCol);
    s.radiusDS = reg.ReadString(V::RADIUSDS);
    s.dsUserName = reg.ReadString(V::RADIUSDSUserName);
    s.dsPassword = reg.ReadString(V::RADIUSDSPassword);
    // A relative name is taken from the instance directory, where the console
    // keeps the list, not from wherever the service happens to run.
    s.blockedIPFile = reg.ReadString(V::BlockedIPFile);
    if (QDir::isRelativePath(s.blockedIPFile)) s.blockedIPFile = InstanceDir::file(s.blockedIPFile);
    s.welcomeMessage = reg.ReadString(V::WelcomeMessage);
    s.encryptionPassword = reg.ReadString(V::EncryptionPassword);
    // The settings window writes "PacketLength"; before its first save only
    // "Max Packet Length" (or its default) exists.
    s.packetLength = reg.ReadInteger(V::PacketLength.sectionName(), V::PacketLength.identName(),
                                     reg.ReadInteger(V::MaxPacketLength));
    // A length below the header or above RadiusPacket::MaxSize goes to the nearest bound, so a
    // stored 0 becomes HeaderSize and a huge value becomes MaxSize.
    s.packetLength = qBound(RadiusPacket::HeaderSize, s.packetLength, RadiusPacket::MaxSize);
    s.logErrors = reg.ReadBool(V::LogErrors);
    s.logAccepts = reg.ReadBool(V::LogAccepts);
    s.logRequests = reg.ReadBool(V::LogRequests);
    s.logChallenge = reg.ReadBool(V::LogChallenge);
    s.multiSessionDetect = reg.ReadBool(V::MultiSessionDetect);
    s.attackCheckMinutes = reg.ReadInteger(V::AttackCheckTime);
    s.attackThreshold = reg.ReadInteger(V::AttackErrorThreshold);
    s.alarmType = reg.ReadInteger(V::AlarmType);
    s.mailTo = reg.ReadString(V::MailAlertTo);
    s.mailServer = reg.ReadString(V::MailServer);
    s.mailPort = reg.ReadInteger(V::MailServerPort);
    s.pagerNumber = reg.ReadString(V::PagerNumber);
    s.pagerServiceNumber = reg.ReadString(V::PagerServiceNumber);
    s.modemPort = reg.ReadString(V::ModemPort);
    s.modemBaud = reg.ReadString(V::ModemBaud);
    s.modemInitStr = reg.ReadString(V::ModemInitStr);
    s.modemDialStr = reg.ReadString(V::ModemDialStr);
    s.requireMessageAuthenticator = reg.ReadBool(V::RequireMessageAuthenticator);
    // Entries may be separated by any run of blanks, commas or semicolons, and empty pieces are
    // dropped, so "a, b;;c " gives a, b and c.
    const QStringList nas = reg.ReadString(V::RequireMessageAuthenticatorNas)
                                .split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    // A repeated entry counts once; entries are later compared as text with each NAS address read
    // from the NAS table.
    s.requireMessageAuthenticatorNas = QSet<QString>(nas.begin(), nas.end());
    return s;
}
