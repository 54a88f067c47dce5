#pragma once

#include <QString>
#include <stdexcept>

// Failures of the cipher and digest components: input that does not fit,
// files that cannot be read or written.
class ECryptError : public std::runtime_error
{
public:
    explicit ECryptError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};
