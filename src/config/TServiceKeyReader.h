#pragma once
// A service's read-only view of its own key: the RADIUS services read the
// settings the console wrote, from a machine hive that only root may write,
// so the key is opened for reading and never created. Reads follow the same
// encoding and defaults as the console's accessor; writes are refused.
#include "TRegIniFile.h"

class TServiceKeyReader : public TRegIniFile {
public:
    explicit TServiceKeyReader(ConfigFamily family);
};
