// The client as the engine's frame, the server's hooks and the platform layer see it.
#pragma once

#include <optional>

#include "abi/client.h"
#include "platform/hooks.h"

struct msg_t;
struct netadr_t;

// What the client needs of a server in its own process. engine/ fills the table.
struct clientHooks_t {
    void (*shutdownServer)(const char* reason) = [](const char*) {};
    void (*runServerFrame)(int msec) = [](int) {};
};

extern clientHooks_t cl_hooks;

// Registers the commands and variables, loads the renderer's table and sets cl_running. Nothing is drawn before
// CL_StartHunkUsersIfRunning.
void CL_Init();

// Undoes CL_Init; nothing happens unless cl_running is set.
void CL_Shutdown(const char* reason, bool quit);

// `msec` is scaled by `timescale`, `realMsec` is not.
void CL_Frame(int msec, int realMsec);

// Whether the frame must not wait for the frame rate.
bool CL_NoDelay();

// Leaves the server, unless that is already under way. True when the game directory was restored, which also
// restarted everything that CL_FlushMemory would.
bool CL_DisconnectIfRunning(bool showMainMenu);

// The local server is about to load a map: connects to it, or stays connected.
void CL_MapLoading();

// Ends all that the client keeps on the hunk: modules, the renderer's level, sound registration.
void CL_ShutdownAll();

// Clears the hunk to its mark under a local server, else all of it and the collision map.
void CL_ClearMemory();

// CL_ShutdownAll, CL_ClearMemory and CL_StartHunkUsersIfRunning.
void CL_FlushMemory();

// Starts what is not running of renderer, sound and user interface.
void CL_StartHunkUsersIfRunning();

// For Hunk_Clear: stops the two modules and all cinematics.
void CL_StopHunkUsers();

// Whether a server is moving the client to another game directory; false during the clean-up after an error.
bool CL_GameSwitch();

// Applies the server's system info. `firstTime` is set for a new game state.
void CL_SystemInfoChanged(bool firstTime);

// A tokenized line that is neither command nor variable: the modules tell whether they took it, the server is last.
bool CL_CGameCommand();
bool CL_UICommand();
void CL_ForwardCommandToServer(const char* line);

// Adds printed text to the console. It works before CL_Init too.
void CL_ConsolePrint(const char* printed);

// The events of the frame.
void CL_PacketEvent(const netadr_t& from, msg_t& message);
void CL_KeyEvent(int key, bool down, int time);
void CL_CharEvent(int character);
void CL_MouseEvent(int dx, int dy, int time);
void CL_JoystickEvent(int axis, int value, int time);

// Who has the keyboard: a mask of keyCatch_t.
int Key_GetCatcher();

// Releases every held key.
void Key_ClearStates();

// Has the renderer, if it runs, set its gamma ramp again.
void CL_RebuildColorTables();

// The size of a video mode; none for an unknown mode. In full screen, a `fullscreenMode` that is not empty takes the
// place of `mode`. A desktop size of 0 is unknown.
std::optional<displayMode_t> CL_GetModeInfo(int mode, const char* fullscreenMode, int desktopWidth, int desktopHeight,
                                            bool fullscreen);
