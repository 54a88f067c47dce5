#pragma once
// The one exception of the registry: hive files that cannot be read or are
// damaged, keys that are missing, and the accessors' create/set/type failures.
#include "EMessageError.h"

class ERegistryError : public EMessageError {
public:
    enum Kind {
        Damaged,       // the hive file is not a hive we can read; it is left untouched
        AccessDenied,  // the hive or its folder cannot be read or written by this process
        Io,            // any other file-system failure
        NotFound,      // the key does not exist
        InvalidPath,   // a key path with empty parts, or the root itself where a key is needed
        InvalidType,   // a value of the wrong data type
        CreateFailed,  // a key could not be created
        SetFailed,     // a value could not be written
    };

    ERegistryError(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
