// The life of the library, as the game module leads it: set variables, set up, load a map, run frames, tear down.
#pragma once

#include "abi/bot_navigation.h"

// It stops at the first step that fails, and may then be tried again.
botlib_error_t BotLibInitialize();

// Also forgets the library variables and the global defines.
botlib_error_t BotLibTeardown();

void BotLibSetVariable(const char* name, const char* value);

// "" for a variable that does not exist.
const char* BotLibGetVariable(const char* name);

// These three complain when the library is not set up. The time is in seconds; an entity without a state is gone.
botlib_error_t BotLoadMap(const char* mapName);
botlib_error_t BotStartFrame(float time);
botlib_error_t BotUpdateEntity(int number, const bot_entity_update_t* state);

enum botLibTestFlag_t { BOTLIBTEST_BUTTON = 1, BOTLIBTEST_REACHABILITY = 2, BOTLIBTEST_GROUND_ONLY = 4 };

// The server's debug drawing calls this with its switches (botLibTestFlag_t) and a player's view. The library draws
// nothing of its own there, so it returns 0.
int BotLibTest(int flags, const char* text, vector3_t origin, vector3_t angles);
