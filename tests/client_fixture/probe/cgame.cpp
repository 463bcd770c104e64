/*
 * Turns the engine's calls into the client-game module into something a test can see: console
 * lines become system calls, events print their two arguments, and the queries return fixed
 * numbers. Other calls return 0.
 */
#include "abi/cgame.h"

#include "probe.h"

intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t) {
    constexpr int32_t AIMED_AT = 7;
    switch (call) {
    case CG_CONSOLE_COMMAND: return Probe_Command<cgameSyscall_t>("cg");
    case CG_CROSSHAIR_PLAYER: return AIMED_AT;
    case CG_LAST_ATTACKER: return -1;
    case CG_INIT: Probe_Report<cgameSyscall_t>("cg init", first, second); break;
    case CG_KEY_EVENT: Probe_Report<cgameSyscall_t>("cg key", first, second); break;
    case CG_MOUSE_EVENT: Probe_Report<cgameSyscall_t>("cg mouse", first, second); break;
    case CG_CATCHER_EVENT: Probe_Report<cgameSyscall_t>("cg catcher", first, second); break;
    }
    return 0;
}
