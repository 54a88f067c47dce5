#pragma once
// Failures of the mail client: one base carrying the message, and the three
// kinds a caller may tell apart (socket, cancel, time-out).
#include <QString>
#include <stdexcept>

class EMailError : public std::runtime_error {
public:
    explicit EMailError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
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
