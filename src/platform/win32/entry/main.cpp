/*
 * Starts the program on Windows: the console exists before the streams, crash filter and engine
 * are set up, and the thread then stays in the frame loop for good.
 */
#include <string_view>

#include "common/command_line.h"
#include "platform/shared/entry/run.h"
#include "platform/win32/console/console.h"
#include "platform/win32/console/standard_streams.h"
#include "platform/win32/entry/crash_filter.h"
#include "platform/win32/win32_host.h"

namespace {

// A class that the user has chosen, higher or lower, is left alone.
void RaisePriority() {
    const DWORD priority = GetPriorityClass(GetCurrentProcess());
    if (priority == NORMAL_PRIORITY_CLASS || priority == ABOVE_NORMAL_PRIORITY_CLASS)
        SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int) {
    if (previousInstance) return 0;
    RaisePriority();
    // Must precede Sys_CreateConsole, which uses it for the window class and controls.
    sys_window.instance = instance;

    Com_ParseCommandLine(std::string_view{commandLine}.substr(0, MAX_COMMAND_LINE - 1));
    Sys_CreateConsole(Com_ScanWindowSettings());
    Streams_Open();
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // Has to run on this thread, which it records as the one whose crashes can be recovered.
    Sys_InstallCrashFilter();

    Sys_StartEngine();
    Sys_RunFramesRecovering(Sys_RunFrame);
}
