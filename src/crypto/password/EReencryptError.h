#pragma once
// A stored password that cannot be re-encrypted as it is (its new stored form
// does not fit the column, or it cannot be read whole).
#include "EMessageError.h"

class EReencryptError : public EMessageError {
public:
    using EMessageError::EMessageError;
};
