// The program around the engine: its console, its message queue and its ways out. These may call the core.
#pragma once

enum consoleLevel_t : int { CONSOLE_HIDDEN, CONSOLE_SHOWN, CONSOLE_MINIMIZED };

// Sharpens the timers and sets `arch`. Called once by Com_Init.
void Sys_Init();

// Handles the waiting window messages; input arrives through Sys_QueEvent.
void Sys_PumpMessages();

// Sleeps that long; below 0, until there is input or a packet.
void Sys_Sleep(int milliseconds);

// Appends to the system console.
void Sys_Print(const char* text);

// The line entered in the system console since the last call, or null.
const char* Sys_ConsoleInput();

// `level` is a consoleLevel_t; any other number is fatal.
void Sys_ShowConsole(int level, bool quitOnClose);

// Shows the text in the system console's status bar.
void Sys_SetConsoleStatus(const char* text);

// Ends the process with 0.
[[noreturn]] void Sys_Quit();

// Shows the text for as long as there is a console window to read it in, then ends the process with 1.
[[noreturn]] void Sys_FatalError(const char* text);
