#pragma once
// The base of the system's own exceptions: a message, shown to the
// administrator as it is. what() gives the same text in UTF-8.
#include <QString>

#include <stdexcept>

class EMessageError : public std::runtime_error {
public:
    explicit EMessageError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
