// What becomes of an exception of the processor that nobody handles.
#pragma once

// From now on a crash is reported before it ends the program.
void Sys_InstallCrashFilter();

// Calls `frame` for ever. A crash of this thread becomes a drop error, after which the frames go on.
[[noreturn]] void Sys_RunFramesRecovering(void (*frame)());
