#pragma once

#include "EMessageError.h"

// Text that should be a number (a hexadecimal pair) is not one.
class EConvertError : public EMessageError {
public:
    using EMessageError::EMessageError;

    // The error for a text that is not a valid hexadecimal pair.
    static EConvertError notAnInteger(const QString& text)
    {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
};
