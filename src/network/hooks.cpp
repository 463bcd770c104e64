/*
 * Defines the shared hook table and the clock that consults it.
 */
#include "network/hooks.h"

#include "platform/system.h"

netHooks_t net_hooks;

int NET_Milliseconds() {
    return net_hooks.milliseconds ? net_hooks.milliseconds() : Sys_Milliseconds();
}
