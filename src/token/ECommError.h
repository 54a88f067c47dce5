#pragma once
// Failures of the serial port: a read that timed out without message boxes.
#include "EMessageError.h"

class ECommError : public EMessageError {
public:
    using EMessageError::EMessageError;
};
