#pragma once
// Failures of the token dialogue: no token, a wrong key check value, a reader
// that stopped answering.
#include <QString>
#include <stdexcept>

class EInitError : public std::runtime_error {
public:
    explicit EInitError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
