// The monitor that the game window is on: its display mode and its gamma ramp.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/shared/screen_layout.h"

// Makes the monitor nearest to the rectangle the current one. The game's gamma ramp moves along.
void GLW_TrackMonitor(const screenRect_t& rect);

// The current monitor's device; null for the primary screen.
const char* GLW_MonitorName();

screenRect_t GLW_NearestWorkArea(const screenRect_t& rect);

std::optional<DEVMODEA> GLW_QueryDisplayMode();

// Notes the desktop's mode, once.
void GLW_SaveDesktopMode();

// Changes to this mode, or failing that to the next larger one, and prints how it went. Colour bits may be 0.
bool GLW_EnterFullscreenMode(const monitorMode_t& wanted);

// Back to the desktop's mode, and from there to the game's.
void GLW_RestoreDesktopMode();
void GLW_ReapplyDisplayMode();

// Puts the desktop's ramp back; false when it was there anyway.
bool GLW_RestoreGammaRamp();

// Makes the desktop usable when the program is about to show an error, and nobody will close the window.
void GLW_AbandonScreen();
