#pragma once
// The one table of registry values: every key family, section, value name,
// kind and default that the console, the settings windows and the services
// use. Read defaults from here instead of repeating them.
#include "RegValue.h"

#include <QString>

enum class ConfigFamily { AuthService, AcctService, Console, TokenInitializer };

// How a value is read and written; every value is stored as text (REG_SZ):
// integers as decimal text, booleans as "0"/"1".
enum class ConfigKind { String, Integer, Boolean };

struct ConfigValue {
    ConfigFamily family;
    const char* section;      // nullptr: the section is the window's form name (console positions)
    const char* ident;
    ConfigKind kind;
    const char* defaultText;  // nullptr: no fixed default, the caller supplies one

    QString sectionName() const { return section ? QString::fromLatin1(section) : QString(); }
    QString identName() const { return QString::fromLatin1(ident); }
    bool hasDefault() const { return defaultText != nullptr; }
    QString defaultString() const { return defaultText ? QString::fromLatin1(defaultText) : QString(); }
    int defaultInteger() const { return defaultString().toInt(); }
    bool defaultBool() const { return defaultInteger() != 0; }
};

namespace ConfigValues {

// Key paths of the families (a leading backslash: the path starts at the root).
inline constexpr const char* kAuthServiceKey =
    "SYSTEM\\CurrentControlSet\\Services\\Quillmarsh\\RADIUS Authentication";
inline constexpr const char* kAcctServiceKey =
    "SYSTEM\\CurrentControlSet\\Services\\Quillmarsh\\RADIUS Accounting";
inline constexpr const char* kConsoleKey = "\\SOFTWARE\\Quillmarsh\\RADIUS Server";
inline constexpr const char* kTokenInitializerKey = "\\SOFTWARE\\Quillmarsh\\INITIALIZER\\V1";

RegRoot familyRoot(ConfigFamily f);
QString familyPath(ConfigFamily f);

using K = ConfigKind;
using F = ConfigFamily;

// Authentication service key.
inline constexpr ConfigValue NameDS{F::AuthService, "ODBC", "NameDS", K::String, "RADIUSAccess"};
inline constexpr ConfigValue NameTable{F::AuthService, "ODBC", "NameTable", K::String, "LOGONAME"};
inline constexpr ConfigValue NameCol{F::AuthService, "ODBC", "NameCol", K::String, "LOGONNAME"};
inline constexpr ConfigValue RADIUSDS{F::AuthService, "ODBC", "RADIUSDS", K::String, "RADIUSAccess"};
inline constexpr ConfigValue RADIUSDSUserName{F::AuthService, "ODBC", "RADIUSDSUserName", K::String, ""};
inline constexpr ConfigValue RADIUSDSPassword{F::AuthService, "ODBC", "RADIUSDSPassword", K::String, ""};
// Loading uses "blocked.txt"; saving writes the program's directory followed by it.
inline constexpr ConfigValue BlockedIPFile{F::AuthService, "MISC", "BlockedIPFile", K::String, "blocked.txt"};
inline constexpr ConfigValue AttackCheckTime{F::AuthService, "MISC", "Attack Check Time", K::Integer, "20"};
inline constexpr ConfigValue AttackErrorThreshold{F::AuthService, "MISC", "Attack Error Threshold", K::Integer, "15"};
inline constexpr ConfigValue AlarmType{F::AuthService, "MISC", "AlarmType", K::Integer, "0"};
inline constexpr ConfigValue AuthThreads{F::AuthService, "MISC", "Number of Threads", K::Integer, "1"};
inline constexpr ConfigValue MultiSessionDetect{F::AuthService, "MISC", "Multi Session Detect", K::Boolean, "1"};
inline constexpr ConfigValue LogErrors{F::AuthService, "MISC", "Log Errors", K::Boolean, "1"};
inline constexpr ConfigValue LogAccepts{F::AuthService, "MISC", "Log Accepts", K::Boolean, "0"};
inline constexpr ConfigValue LogRequests{F::AuthService, "MISC", "Log Requests", K::Boolean, "0"};
inline constexpr ConfigValue LogChallenge{F::AuthService, "MISC", "Log Challenge", K::Boolean, "0"};
inline constexpr ConfigValue WelcomeMessage{F::AuthService, "MISC", "Welcome Message", K::String,
                                            "Welcome From Quillmarsh"};
inline constexpr ConfigValue AuthUDPPort{F::AuthService, "UDP", "UDPPort", K::Integer, "1645"};
// The settings window shows "Max Packet Length" and writes "PacketLength".
inline constexpr ConfigValue MaxPacketLength{F::AuthService, "UDP", "Max Packet Length", K::Integer, "1024"};
inline constexpr ConfigValue PacketLength{F::AuthService, "UDP", "PacketLength", K::Integer, nullptr};
inline constexpr ConfigValue MailAlertTo{F::AuthService, "SMTP", "Mail Alert To", K::String, ""};
inline constexpr ConfigValue MailServer{F::AuthService, "SMTP", "Mail Server", K::String, ""};
// Read as text and converted by the settings window, so bad text is reported there.
inline constexpr ConfigValue MailServerPort{F::AuthService, "SMTP", "Mail Server Port", K::Integer, "25"};
inline constexpr ConfigValue PagerNumber{F::AuthService, "Pager", "Pager Number", K::String, ""};
inline constexpr ConfigValue PagerServiceNumber{F::AuthService, "Pager", "Pager Service Number", K::String, ""};
inline constexpr ConfigValue ModemPort{F::AuthService, "Pager", "Modem Port", K::String, "COM1"};
inline constexpr ConfigValue ModemBaud{F::AuthService, "Pager", "Modem Baud", K::String, "300"};
inline constexpr ConfigValue ModemInitStr{F::AuthService, "Pager", "Modem InitStr", K::String, ""};
inline constexpr ConfigValue ModemDialStr{F::AuthService, "Pager", "Modem DialStr", K::String, ""};
inline constexpr ConfigValue EncryptionPassword{F::AuthService, "Security", "Password", K::String, ""};
// The service's defence against forged requests: refuse an Access-Request
// without a Message-Authenticator, from every NAS or from the NAS addresses
// listed (separated by blanks or commas).
inline constexpr ConfigValue RequireMessageAuthenticator{F::AuthService, "Security", "Require Message-Authenticator",
                                                         K::Boolean, "0"};
inline constexpr ConfigValue RequireMessageAuthenticatorNas{F::AuthService, "Security",
                                                            "Require Message-Authenticator NAS", K::String, ""};

// Accounting service key.
inline constexpr ConfigValue AcctThreads{F::AcctService, "MISC", "Number of Threads", K::Integer, "1"};
inline constexpr ConfigValue AcctUDPPort{F::AcctService, "UDP", "UDPPort", K::Integer, "1646"};

// Console key. Window positions live in a section named after the form and
// default to the window's design position.
inline constexpr ConfigValue FormTop{F::Console, nullptr, "Top", K::Integer, nullptr};
inline constexpr ConfigValue FormLeft{F::Console, nullptr, "Left", K::Integer, nullptr};
// Indices of the checked filter menu entries, each as decimal text and one blank.
inline constexpr ConfigValue FilterItems{F::Console, "Attribute Filters", "Items", K::String, ""};
inline constexpr ConfigValue FilterText{F::Console, "Attribute Filters", "Filter", K::String, ""};
// The shared secret a NAS added in the users window starts with.
inline constexpr ConfigValue NewNasSecret{F::Console, "NAS", "New NAS Secret", K::String, "ReplaceNow"};

// Token initializer key; the DEFAULTS strings hold the text of a list selection.
inline constexpr ConfigValue TokenPort{F::TokenInitializer, "COMM", "Port", K::Integer, "2"};
inline constexpr ConfigValue TokenUseDefaults{F::TokenInitializer, "COMM", "Use Defaults", K::Boolean, "0"};
inline constexpr ConfigValue TokenPinFeedback{F::TokenInitializer, "DEFAULTS", "PIN Feedback", K::Boolean, "1"};
inline constexpr ConfigValue TokenUserChangePin{F::TokenInitializer, "DEFAULTS", "User Change PIN", K::Boolean, "1"};
inline constexpr ConfigValue TokenPinTries{F::TokenInitializer, "DEFAULTS", "PIN Tries", K::String, "0"};
inline constexpr ConfigValue TokenPinLength{F::TokenInitializer, "DEFAULTS", "PIN Length", K::String, "3"};
inline constexpr ConfigValue TokenDisplayFormat{F::TokenInitializer, "DEFAULTS", "Display Format", K::String, "0"};
inline constexpr ConfigValue TokenTelephoneFormat{F::TokenInitializer, "DEFAULTS", "Telephone Format", K::Boolean, "0"};
inline constexpr ConfigValue TokenLanguage{F::TokenInitializer, "DEFAULTS", "Language", K::String, "0"};
inline constexpr ConfigValue TokenNumberOfKeys{F::TokenInitializer, "DEFAULTS", "Number of Keys", K::String, "1"};
inline constexpr ConfigValue TokenRandomKeys{F::TokenInitializer, "DEFAULTS", "Random Keys", K::Boolean, "0"};
inline constexpr ConfigValue TokenWeakKeys{F::TokenInitializer, "DEFAULTS", "Weak Keys", K::Boolean, "1"};
inline constexpr ConfigValue TokenFullChallenge{F::TokenInitializer, "DEFAULTS", "Full Challenge", K::Boolean, "1"};
inline constexpr ConfigValue TokenDisplayId{F::TokenInitializer, "DEFAULTS", "Display ID", K::Boolean, "0"};
inline constexpr ConfigValue TokenPowerOffPeriod{F::TokenInitializer, "DEFAULTS", "Power Off Period", K::String, "0"};
// The PIN a new token starts with: a setting, so that a site replaces the
// well-known built-in one.
inline constexpr ConfigValue TokenInitialPin{F::TokenInitializer, "DEFAULTS", "Initial PIN", K::String, "59160374"};

// The table itself.
inline constexpr ConfigValue kAll[] = {
    NameDS, NameTable, NameCol, RADIUSDS, RADIUSDSUserName, RADIUSDSPassword,
    BlockedIPFile, AttackCheckTime, AttackErrorThreshold, AlarmType, AuthThreads,
    MultiSessionDetect, LogErrors, LogAccepts, LogRequests, LogChallenge, WelcomeMessage,
    AuthUDPPort, MaxPacketLength, PacketLength,
    MailAlertTo, MailServer, MailServerPort,
    PagerNumber, PagerServiceNumber, ModemPort, ModemBaud, ModemInitStr, ModemDialStr,
    EncryptionPassword, RequireMessageAuthenticator, RequireMessageAuthenticatorNas,
    AcctThreads, AcctUDPPort,
    FormTop, FormLeft, FilterItems, FilterText, NewNasSecret,
    TokenPort, TokenUseDefaults, TokenPinFeedback, TokenUserChangePin, TokenPinTries,
    TokenPinLength, TokenDisplayFormat, TokenTelephoneFormat, TokenLanguage,
    TokenNumberOfKeys, TokenRandomKeys, TokenWeakKeys, TokenFullChallenge, TokenDisplayId,
    TokenPowerOffPeriod, TokenInitialPin,
};

// The forms that keep their position in the console key.
inline constexpr const char* kPositionForms[] = {"MainFrom", "AttForm", "BlockIPForm", "Form1",
                                                 "Form6",    "LogForm", "NewAttFrm"};

// The entry for that family, section and value name (case-insensitive), or nullptr.
const ConfigValue* find(ConfigFamily family, const QString& section, const QString& ident);

}  // namespace ConfigValues
