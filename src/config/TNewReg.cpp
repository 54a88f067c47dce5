#include "TNewReg.h"

TNewReg::TNewReg(const QString& keyPath, RegRoot root) : TRegIniFile(keyPath, root) {}

TNewReg::TNewReg(ConfigFamily family)
    : TNewReg(ConfigValues::familyPath(family), ConfigValues::familyRoot(family))
{
}

TNewReg::~TNewReg() = default;
