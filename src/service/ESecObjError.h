#pragma once
// Failure of a security operation: the operation's text, one blank, the
// system's text for the code without its line break, one blank, then the code
// as "(0x<lower-case hex>)". An unknown code leaves its text empty, so two
// blanks separate the operation's text from the bracket.
#include "EMessageError.h"

class ESecObjError : public EMessageError {
public:
    ESecObjError(const QString& text, quint32 errorCode);

    static QString formatMessage(const QString& text, quint32 errorCode);

    quint32 ErrorCode;
};
