/*
 * Builds a service's read-only view of its family's key by passing the family's path and root to
 * TRegIniFile, which does all the reading.
 */
#include "TServiceKeyReader.h"

TServiceKeyReader::TServiceKeyReader(ConfigFamily family)
    : TRegIniFile(ConfigValues::familyPath(family), ConfigValues::familyRoot(family), true)
{
}
