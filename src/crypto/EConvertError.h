#pragma once

#include <QString>
#include <stdexcept>

// Text that should be a number (a hexadecimal pair) is not one.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }

    // The error for a text that is not a valid hexadecimal pair.
    static EConvertError notAnInteger(const QString& text)
    {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
};
