/*
 * Fills a free client slot with a runner that needs no player, and gives it one full forward
 * command per think.
 */
#include "game/level.h"

void Pacer_Add() {
    const int clientNum = SystemCall(trap_BotAllocateClient);
    if (clientNum < 0) {
        SystemCall(trap_Print, "No slot is free for a pacer.\n");
        return;
    }

    // Must precede Runner_Begin, which reads it to choose SVF_BOT.
    level.runners[clientNum].isPacer = true;
    SystemCall(trap_SetUserinfo, clientNum, "\\name\\Pacer");
    Runner_ReadUserinfo(clientNum);
    Runner_Begin(clientNum);
}

void Pacer_Think(int clientNum) {
    // A slot whose commands are not read overflows and times out.
    char ignored[1];
    while (SystemCall(trap_BotGetServerCommand, clientNum, ignored, sizeof ignored)) continue;

    const usercmd_t command = {.serverTime = level.time, .forwardmove = FULL_MOVE};
    SystemCall(trap_BotUserCommand, clientNum, &command);
}
