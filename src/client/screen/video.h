// Starting and restarting the renderer and the sound system, and the renderer's table.
#pragma once

#include "renderer/renderer.h"

// All null while no renderer is loaded. It may be called whenever a module runs.
extern refExports_t re;

// Creates the video variables and fetches the table. No window opens yet.
void CL_InitRenderer();

// Starts what is not running of renderer, sound and user interface.
void CL_StartHunkUsers();

// Both are harmless for what does not run. Any code but SHUTDOWN_KEEP_ALL empties the table.
void CL_ShutdownRenderer(refShutdownCode_t code);
void CL_ShutdownSound();

// Loads all media and both modules anew. The connection stays.
void CL_RestartVideo(bool keepWindow);

void CL_RestartVideo_f();
void CL_RestartSound_f();
void CL_ListVideoModes_f();

// What the platform layer reads to make a window.
void CL_CreateVideoVariables();

// The engine's services, for the renderer to copy.
refImports_t CL_RendererImports();

// Sys_Milliseconds times `timescale`.
int CL_ScaledMilliseconds();
