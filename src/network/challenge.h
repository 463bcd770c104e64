// Challenges: numbers that a peer can only know by receiving them at its address.
#pragma once

#include <cstdint>

#include "network/address.h"

// Draws new secret keys.
void Com_InitChallengeKeys();

// The same for the same address, port and number for as long as the keys last.
int32_t Com_MakeChallenge(const netadr_t& address, int32_t number);
