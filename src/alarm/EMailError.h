#pragma once
// Failures of the mail client: one base carrying the message, and the three
// kinds a caller may tell apart (socket, cancel, time-out).
#include "EMessageError.h"

class EMailError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

class ESocketError : public EMailError {
public:
    using EMailError::EMailError;
};

class ECanceledError : public EMailError {
public:
    ECanceledError() : EMailError(QStringLiteral("Operation has been canceled")) {}
};

class ETimedOutError : public EMailError {
public:
    ETimedOutError() : EMailError(QStringLiteral("Operation timed out")) {}
};
