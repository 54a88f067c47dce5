#pragma once
// The accessor of the two service keys under HKEY_LOCAL_MACHINE: the
// section/ident interface of TRegIniFile on the key it opens. An accessor
// lives for one command or one window's creation.
//
// The key's security object is created here, right after the key is opened,
// and bound to RootKey()/CurrentPath(); it is never used to read or write values.
#include "TRegIniFile.h"
#include "TSecureReg.h"

#include <memory>

class TNewReg : public TRegIniFile {
public:
    TNewReg(const QString& keyPath, RegRoot root = RegRoot::LocalMachine);
    // The key of a family of the value table (its path and root).
    explicit TNewReg(ConfigFamily family);
    ~TNewReg() override;

    // The opened key's security object (not open when the key could not be opened).
    TSecureReg& SecureReg() { return *m_secureReg; }

private:
    std::unique_ptr<TSecureReg> m_secureReg;
};
