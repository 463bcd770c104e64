// Bringing a map up, starting it again, and letting go of it.
#pragma once

// Loads the map, starts the game module on it, and takes the connected clients along. The first starts the server.
void SV_SpawnMap(const char* mapName, bool killBots);

// Starts the game module again on the loaded map; the clients keep their game state. `delay` is for messages.
void SV_RestartLevel(int delay);

// For tests and benchmarks: the next map has this many slots, although sv_maxclients is pinned to 1. 0 ends that.
void SV_OverrideSlotCount(int count);

// Frees the configstrings and clears the level's record.
void SV_ClearLevel();
