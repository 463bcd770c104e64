// The rules of keyboard and mouse that both targets follow, and the device steps that each target supplies.
// A time of 0 is now.
#pragma once

#include "common/cvar.h"
#include "platform/shared/keyboard.h"

// The values of in_mouse.
enum mouseSetting_t : int { MOUSE_CURSOR = -1, MOUSE_OFF = 0, MOUSE_DEVICE = 1 };

struct inputVariables_t {
    cvar_t* mouse = nullptr;
    cvar_t* nograb = nullptr;
    cvar_t* lagged = nullptr;
    cvar_t* logitechbug = nullptr;
    cvar_t* minimize = nullptr;
    cvar_t* blockWinKey = nullptr;
    cvar_t* useInGamePrintScrn = nullptr;
    cvar_t* forceCharset = nullptr;
};

inline inputVariables_t sys_input;

// Needed before the window gets its first message. It also applies latched values.
void Input_CreateVariables();

// Starting needs the window. Stopping is harmless when stopped.
void Input_Start();
void Input_Stop();

// Key number 0 and a character that translates to none are dropped.
void Input_QueueKey(int time, int key, bool down);
void Input_QueueStroke(int time, keyStroke_t stroke, bool down);
void Input_QueueCharacter(int time, typedCharacter_t typed);

// Whether the Windows keys and Print Screen belong to the game just now.
bool Input_TakesWindowsKey();
bool Input_TakesPrintScreen();

// Queues the motion at once, or with in_lagged at the start of the next frame.
void Input_AddMotion(int time, int x, int y);

// A press and a release for each notch, forward being positive.
void Input_QueueWheel(int time, int notches);

// The same for a wheel that the window system reports, where in_logitechbug applies.
void Input_QueueWindowWheel(int time, int notches);

// Whether the console is open and the pointer is left to the desktop meanwhile.
bool Input_ConsoleFreesMouse();

bool Mouse_IsGrabbed();

// Losing the focus lets go of the mouse.
void Mouse_OnFocusChange(bool focused);

// The command "minimize".
void Sys_MinimizeCommand();

// Supplied by the target: choose the source and give it up; grab and let go; and the work of each frame in between.
void Mouse_Startup();
void Mouse_Shutdown();
void Mouse_Activate();
void Mouse_Release();
void Mouse_Poll();

// Supplied by the target.
void Sys_MinimizeWindow();
void Sys_SetMinimizeHotKey(const cvar_t& variable);
