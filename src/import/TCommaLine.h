#pragma once
// One line of a comma-delimited user file: "username,password" or
// "username,,token-type,token-key", where the key is 16 hexadecimal digits or
// the word RANDOM (any letter case) for a key drawn at import.
#include <QString>

class TCommaLine {
public:
    enum Kind {
        Skip,      // empty or a comment
        NoComma,   // no user name can be told from the rest
        NoUser,    // the line starts with a comma
        Password,
        Token,
    };

    Kind kind = Skip;
    QString user;
    QString password;   // Password
    QString tokenType;  // Token
    QString tokenKey;   // Token: as written (trimmed), RANDOM included

    static TCommaLine Parse(const QString& line);
    bool WantsRandomKey() const { return tokenKey.compare(QLatin1String("RANDOM"), Qt::CaseInsensitive) == 0; }
};
