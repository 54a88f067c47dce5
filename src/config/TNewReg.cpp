/*
 * Opens a registry key through TRegIniFile and binds a security object to its root, its current
 * path and whether it opened.
 */
#include "TNewReg.h"

TNewReg::TNewReg(const QString& keyPath, RegRoot root)
    : TRegIniFile(keyPath, root),
      m_secureReg(std::make_unique<TSecureReg>(
          TSecureReg::KeyHandle{registry(), RootKey(), CurrentPath(), HasCurrentKey()}))
{
}

TNewReg::TNewReg(ConfigFamily family)
    : TNewReg(ConfigValues::familyPath(family), ConfigValues::familyRoot(family))
{
}

TNewReg::~TNewReg()
{
    m_secureReg.reset();  // before the key is closed
}
