// User commands: what buttons, mouse and joystick ask for in each frame, and the packets that carry them.
#pragma once

// Enough for one of them to arrive.
constexpr int REPEATS_OF_URGENT_PACKET = 3;

void CL_InitInput();
void CL_ShutdownInput();

// Builds the next command into the ring.
void CL_CreateUserCmd();

// Creates the variables that govern sending.
void CL_InitSending();

// Once a frame: builds a command when a level is loaded, and sends a packet when one is due.
void CL_SendInput();

// Sends at once, unless there is no server to hear it.
void CL_SendPacketNow(int count = 1);

// Lets the next frame send without waiting.
void CL_MakePacketDue();
