// What the command registry needs of the buffer.
#pragma once

// Registers exec, execq, vstr, echo and wait.
void Cbuf_AddScriptCommands();
