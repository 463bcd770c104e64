// What the files of the Linux host share.
#pragma once

#include <SDL.h>

// The game window, or null.
SDL_Window* GLW_Window();

// Follows the window's focus, size and place.
void GLW_HandleWindowEvent(const SDL_WindowEvent& event);

// Turns what the window system has to say into the engine's events.
void Sys_PumpGameMessages();

// From now on SIGINT and SIGTERM only ask the program to quit. A second one ends it as usual.
void Sys_CatchSignals();
bool Sys_QuitRequested();
