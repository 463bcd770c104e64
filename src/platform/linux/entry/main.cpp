/*
 * Readies the standard descriptors and signal handling first, then the command line, then the
 * engine, and runs frames until a signal asks it to quit.
 */
#include "common/command_line.h"
#include "platform/hooks.h"
#include "platform/linux/linux_host.h"
#include "platform/shared/entry/run.h"
#include "platform/shared/system/arguments.h"

int main(int argc, char** argv) {
    Sys_FillStandardDescriptors();
    Sys_CatchSignals();
    Com_ParseCommandLine(Sys_JoinConsoleArguments({argv + 1, argv + argc}).substr(0, MAX_COMMAND_LINE - 1));
    Com_ScanWindowSettings();

    Sys_StartEngine();
    while (!Sys_QuitRequested()) Sys_RunFrame();
    sys_hooks.quit();
}
