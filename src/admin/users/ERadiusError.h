#pragma once
// A RADIUS value the database cannot take (a name or password too long for
// its column); the message is shown to the administrator as it is.
#include <QString>

#include <stdexcept>

class ERadiusError : public std::runtime_error {
public:
    explicit ERadiusError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
