// The level's numbered texts, and the commands that bring their changes to the clients.
#pragma once

#include <span>

#include "server/client_slot.h"

// Null is "". A bad index is a drop error, as an empty buffer is.
void SV_SetConfigstring(int index, const char* text);
void SV_GetConfigstring(int index, std::span<char> buffer);

// Sends what changed while the client was loading.
void SV_FlushConfigstrings(client_t& client);

// Renews the server info and the system info, if their variables have changed or when forced.
void SV_PublishInfoStrings(bool force);
