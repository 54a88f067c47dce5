#pragma once
// Failures of the token dialogue: no token, a wrong key check value, a reader
// that stopped answering.
#include "EMessageError.h"

class EInitError : public EMessageError {
public:
    using EMessageError::EMessageError;
};
