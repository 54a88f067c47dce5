#pragma once
// The authentication service's settings that its settings window edits, read
// from and written to the service key in the window's order, and the blocked
// IP address file. No widgets: the window only shows these values.
#include <QString>
#include <QStringList>

class TNewReg;

struct TAuthSettings {
    // The window's design values, kept where a value could not be loaded.
    int attackCheckTime = 0;
    int attackErrorThreshold = 0;
    int udpPort = 0;
    int packetLength = 256;
    int alarmType = 0;
    QString mailAlertTo;
    QString mailServer;
    int mailServerPort = 0;
    int threads = 0;
    bool multiSessionDetect = false;
    bool logErrors = false;
    bool logAccepts = false;
    bool logRequests = false;
    bool logChallenge = false;
    QString pagerNumber;
    QString pagerServiceNumber;
    QString modemPort;
    QString modemBaud;
    QString modemInitStr;
    QString modemDialStr;
    bool requireMessageAuthenticator = false;
    QString requireMessageAuthenticatorNas;

    // Reads every value. A "Mail Server Port" that is not a number leaves
    // that field alone and is reported in *portError; the rest still loads,
    // so a later save does not overwrite them with design values.
    void Load(const TNewReg& reg, QString* portError);
    // Writes every value in the window's order (ERegistryError on failure).
    void Save(TNewReg& reg) const;

    // The blocked IP file: "BlockedIPFile", default "blocked.txt"; a relative
    // path is taken from the instance directory, as the service does.
    static QString BlockedFilePath(const TNewReg& reg);
    // The lines of the file; an unreadable file gives an empty list.
    static QStringList LoadBlocked(const QString& path);
    // One address per line, CR LF after each; false with the system's text.
    static bool SaveBlocked(const QString& path, const QStringList& addresses, QString* error);
    // A dotted IPv4 address ("10.0.0.1").
    static bool IsIPv4Address(const QString& text);
    // What the service matches a source against: an address, a subnet
    // ("10.0.0.0/8") or the start of an address followed by "*" ("10.0.0.*").
    static bool IsBlockedEntry(const QString& text);

    // Modem strings go to the modem as one command line each.
    static bool IsSingleLine(const QString& text);
};
