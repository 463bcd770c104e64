// The client's own console commands, but for those of the console and the buttons.
#pragma once

void CL_AddCommands();
void CL_RemoveCommands();

// The completion of a command whose arguments are a console line.
void CL_CompleteConsoleLine(const char* line, int wordNumber);
