#pragma once
// What the authentication service reads from its registry key when it starts.
#include <QSet>
#include <QString>

struct RadiusSettings {
    QString nameDS, nameTable, nameCol, radiusDS, dsUserName, dsPassword;
    QString blockedIPFile;
    QString welcomeMessage;
    QString encryptionPassword;
    int packetLength = 1024;
    bool logErrors = true, logAccepts = false, logRequests = false, logChallenge = false;
    bool multiSessionDetect = true;  // refuse a user with a session open
    int attackCheckMinutes = 20, attackThreshold = 15, alarmType = 0;
    QString mailTo, mailServer;
    int mailPort = 25;
    QString pagerNumber, pagerServiceNumber, modemPort = QStringLiteral("COM1"), modemBaud = QStringLiteral("300");
    QString modemInitStr, modemDialStr;
    bool requireMessageAuthenticator = false;
    QSet<QString> requireMessageAuthenticatorNas;  // dotted addresses

    // Reads the authentication service key; throws ERegistryError.
    static RadiusSettings load();
};
