#pragma once

#include <QtGlobal>

// The tables every Blowfish key schedule starts from (and the only tables an
// unkeyed cipher uses).
extern const quint32 BlowFishInitialP[18];
extern const quint32 BlowFishInitialS[4][256];
