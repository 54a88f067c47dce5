#pragma once
// Failures of the serial port: a read that timed out without message boxes.
#include <QString>
#include <stdexcept>

class ECommError : public std::runtime_error {
public:
    explicit ECommError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
