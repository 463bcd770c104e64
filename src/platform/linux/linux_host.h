// What the files of the Linux host share.
#pragma once

#include <SDL.h>

// The game window, or null.
SDL_Window* GLW_Window();

// Follows the window's focus, size and place.
void GLW_HandleWindowEvent(const SDL_WindowEvent& event);

// Turns what the window system has to say into the engine's events.
void Sys_PumpGameMessages();

// Opens the null device over each of standard input, output and error that the program was started without, so that
// no file that the engine opens later takes one of their numbers and is read as typed lines or written to as output.
void Sys_FillStandardDescriptors();

// From now on SIGINT and SIGTERM only ask the program to quit. A second one ends it as usual.
void Sys_CatchSignals();
bool Sys_QuitRequested();
