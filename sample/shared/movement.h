// How a runner walks, jumps and swims. The game module decides with this code and the client's predicts with it.
#pragma once

#include "abi/player.h"
#include "abi/trace.h"

constexpr bounds_t RUNNER_BOX = {{-15, -15, -24}, {15, 15, 32}};
constexpr int RUNNER_EYE_HEIGHT = 26;
constexpr int RUNNER_SPEED = 320;
constexpr int RUNNER_GRAVITY = 800;

constexpr int32_t FULL_TURN = 0x10000;  // in the angles of a command
constexpr int8_t FULL_MOVE = 127;

// playerState_t::pm_flags
enum moveFlag_t : int32_t { MOVE_JUMP_HELD = 1, MOVE_SWIMMING = 2 };

// Each module defines these two. The first sweeps RUNNER_BOX against all that has MASK_BLOCKS_PLAYER but the runner
// itself, and sets entityNum for a hit.
trace_t Move_Trace(vector3_t start, vector3_t end, int32_t clientNum);
int32_t Move_Contents(vector3_t point, int32_t clientNum);

// A runner climbs a wall with SURF_LADDER that it faces. A swimmer steps out of the water as a walker steps up.
// Carries the runner on to the command's time. A command that is not newer than the runner does nothing.
void Move_Run(playerState_t& runner, const usercmd_t& command);
