/*
 * Waits for input and for a packet by turns until one of them arrives.
 */
#include "platform/shared/idle.h"

#include "platform/hooks.h"

void Sys_WaitForWork() {
    // One round without either lasts about 310 milliseconds.
    constexpr int INPUT_MILLISECONDS = 300;
    constexpr int PACKET_MICROSECONDS = 10000;
    while (!Sys_WaitForInput(INPUT_MILLISECONDS) && !sys_hooks.waitForPacket(PACKET_MICROSECONDS)) continue;
}
