// The arithmetic of a monitor's gamma ramp.
#pragma once

#include <array>
#include <cstdint>

#include "platform/window.h"

using gammaChannel_t = std::array<uint16_t, GAMMA_TABLE_SIZE>;
using gammaRamp_t = std::array<gammaChannel_t, 3>;  // red, green, blue

// Widens the table to 16 bits, within the limits that keep the desktop readable and that drivers insist on.
gammaChannel_t Gamma_BuildChannel(gammaTable_t table);

// Whether a ramp that a monitor reported shows that it has working gamma. One that looks left behind by a crashed game
// is made linear. Both findings are printed.
bool Gamma_CheckSavedRamp(gammaRamp_t& ramp);
