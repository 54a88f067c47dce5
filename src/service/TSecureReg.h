#pragma once
// The security of one registry key, kept with the key in its hive. The
// settings accessor TNewReg binds Key to the key it opened.
#include "Registry.h"
#include "TSecureableObject.h"

class TSecureReg : public TSecureableObject {
public:
    // The opened key: registry, root and path. Not open until bound.
    struct KeyHandle {
        Registry registry;
        RegRoot root = RegRoot::LocalMachine;
        QString path;
        bool open = false;
    };

    TSecureReg() = default;
    explicit TSecureReg(const KeyHandle& key) : Key(key) {}

    // Writes the discretionary list to the key (its other parts stay) and
    // releases the object's descriptor, whether the write succeeded or not.
    void ApplySecurity() override;
    // Reads the key's discretionary list into the object.
    void ReadSecurity() override;

    // A key that was never given its own descriptor answers with this one:
    // full access for Administrators and for the owner of the hive file, who
    // are the ones able to change the key here.
    static QByteArray defaultKeySecurity(const Registry& registry, RegRoot root);

    KeyHandle Key;
};
