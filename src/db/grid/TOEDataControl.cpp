/*
 * Building any value-mapped control calls TOEPopulator::install, once for each control.
 */
#include "TOEDataControl.h"

#include "TOEPopulator.h"

TOEDataControl::TOEDataControl() { TOEPopulator::install(); }
