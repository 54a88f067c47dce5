#pragma once
// A dictionary command that was refused or undone; the text is what the
// administrator is shown (for a database failure, the driver's diagnostic).
#include "EMessageError.h"

class EDictionaryError : public EMessageError {
public:
    using EMessageError::EMessageError;
};
