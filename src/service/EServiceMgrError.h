#pragma once
// Failure of a service control operation; same fields and message as its base.
#include "ESecObjError.h"

class EServiceMgrError : public ESecObjError {
public:
    using ESecObjError::ESecObjError;
};
