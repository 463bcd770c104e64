/*
 * Does for the user interface what its sibling does for the client game, and also lets a test
 * watch menu changes and make shutdown fail through console variables.
 */
#include "abi/ui.h"

#include "probe.h"

using enum uiSyscall_t;

intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t) {
    switch (call) {
    case UI_GETAPIVERSION: return UI_API_VERSION;
    case UI_CONSOLE_COMMAND: return Probe_Command<uiSyscall_t>("ui");
    case UI_KEY_EVENT: Probe_Report<uiSyscall_t>("ui key", first, second); break;
    case UI_MOUSE_EVENT: Probe_Report<uiSyscall_t>("ui mouse", first, second); break;
    case UI_SET_ACTIVE_MENU: SystemCall(trap_Cvar_SetValue, "probe_menu", static_cast<float>(first)); break;
    case UI_SHUTDOWN:
        // An error raised here interrupts the engine while it unloads the module.
        if (SystemCallFloat(trap_Cvar_VariableValue, "probe_failShutdown") != 0) SystemCall(trap_Error, "not now");
        break;
    }
    return 0;
}
