#pragma once
// A service's read-only view of its own key: the RADIUS services read the
// settings the console wrote, from a machine hive that only root may write,
// so the key is opened for reading and never created. Reads follow the same
// encoding and defaults as the console's accessor; writes are refused. A
// missing hive or key gives the defaults; a hive that exists but cannot be
// read raises ERegistryError naming the file, so the service does not start.
#include "TRegIniFile.h"

class TServiceKeyReader : public TRegIniFile {
public:
    explicit TServiceKeyReader(ConfigFamily family);
};
