// The engine as the program's entry sees it: start, run a frame, quit.
#pragma once

#include "base/error.h"

// Brings every subsystem up, networking included. Com_ParseCommandLine comes first. Any error is fatal.
void Com_Init();

// One frame, and the recovery point of its errors. It waits for the frame rate unless the client forbids that.
void Com_Frame();

// Does what the recovery point does with an error: cleans up and returns, or ends the program.
void Com_HandleError(const engineError_t& error);

// The quit command: shuts everything down and ends the process. The arguments are the reason.
[[noreturn]] void Com_Quit_f();
