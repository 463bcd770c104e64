// The console commands of a server's operator.
#pragma once

#include "server/client_slot.h"

void SV_RegisterOperatorCommands();

// The player that the first argument names by slot or by name; null, with a message, when there is none.
client_t* SV_PlayerOfArgument();

// The table of players.
void SV_PrintStatus();

// The players' countries, sent to a client or, for null, printed.
void SV_ShowLocations(const client_t* reader);
