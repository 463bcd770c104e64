// The system console window. When it cannot be created, every call does nothing.
#pragma once

#include "common/command_line.h"

// Centres it on the monitor of the settings' position, or else on that of the pointer.
void Sys_CreateConsole(const windowSettings_t& settings);
void Sys_DestroyConsole();

void Sys_ConsoleAppendText(const char* text);

// The lines typed since the last call, or null. Valid until the next call.
const char* Console_TakeInput();

// Turns the window into the report of this error; false when there is no window.
bool Sys_ShowFatalErrorBanner(const char* text);
