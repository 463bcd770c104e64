// The game module's host: its life, its entry points and its records.
#pragma once

#include <cstdint>

#include "abi/game.h"
#include "abi/player.h"
#include "base/error.h"
#include "server/state.h"

class SyscallArgs;

// Load and start the module for a new map, and start it again in place. Both end with SV_FilterUpdate.
void SV_CreateGameModule();
void SV_RestartGameModule();

bool SV_HasGameModule();

intptr_t SV_CallGame(gameEntry_t entry, int32_t first = 0, int32_t second = 0, int32_t third = 0);

// GAME_CLIENT_CONNECT: the text of the module's refusal, which lies in its memory, or null.
const char* SV_GameClientConnect(int clientNum, bool firstTime, bool isBot);

// Whether the module is the known old image that overruns on long names and on ';' in commands.
bool SV_IsLegacyGame();

// Serves the module's system calls.
intptr_t SV_GameSyscall(const SyscallArgs& args);

// trap_LocateGameData. Records that are too small, misaligned or not within the module's data are a drop error.
void SV_LocateGameData(const SyscallArgs& args);

// The module's records. One that it has not located, or that would lie outside its data, is a drop error.
playerState_t& SV_GameClientNum(int number);

// Modules use records before they count them, so the bound is the room that there is.
inline sharedEntity_t& SV_GentityNum(int number) {
    if (number < 0 || number >= sv.entityCapacity) Com_Error(ERROR_DROP, "SV_GentityNum: bad number %i", number);
    return *reinterpret_cast<sharedEntity_t*>(sv.gentities + ptrdiff_t{number} * sv.gentitySize);
}
