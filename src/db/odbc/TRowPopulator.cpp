/*
 * Gives the abstract populator interface its out-of-line virtual destructor.
 */
#include "TRowPopulator.h"

TRowPopulator::~TRowPopulator() = default;
