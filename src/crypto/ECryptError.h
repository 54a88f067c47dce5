#pragma once

#include "EMessageError.h"

// Failures of the cipher and digest components: input that does not fit,
// files that cannot be read or written.
class ECryptError : public EMessageError {
public:
    using EMessageError::EMessageError;
};
