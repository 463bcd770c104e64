// The client's two modules: their lives, the calls into them, and the client's side of their system calls.
#pragma once

#include <cstdint>

#include "abi/cgame.h"
#include "abi/scene.h"
#include "abi/ui.h"

class SyscallArgs;

// A module that cannot be loaded is a drop error. Shutting down one that does not run is harmless.
void CL_InitCGame();
void CL_ShutdownCGame();
void CL_InitUI();
void CL_ShutdownUI();

bool CL_CGameRuns();
bool CL_UIRuns();

// Whether the engine is serving a system call of either.
bool CL_InsideModule();

// A module that does not run answers 0.
int32_t CL_CallCGame(cgameEntry_t entry, int32_t first = 0, int32_t second = 0, int32_t third = 0);
int32_t CL_CallUI(uiEntry_t entry, int32_t first = 0, int32_t second = 0);

void CL_DrawCGameFrame(stereoEye_t eye);

// Works out the server time that this frame shows, and makes the client active at its first snapshot.
void CL_SetCGameTime();

// What the client-game module fetches. Each gives false for what is too old; asking ahead is a drop error.
bool CL_GetSnapshot(int32_t number, cgSnapshot_t& snapshot);
bool CL_GetUserCmd(int32_t number, usercmd_t& command);

// Tokenizes the command and does the engine's share of it. False when there is nothing in it for the module.
bool CL_GetServerCommand(int32_t number);

intptr_t CL_CGameSystemCalls(const SyscallArgs& args);
intptr_t CL_UISystemCalls(const SyscallArgs& args);
