// Snapshots and server commands as they come in.
#include "cgame/game.h"

namespace {

struct {
    int32_t messageSequence;
    int32_t commandSequence;

    // The previous, the latest, and room for the next.
    cgSnapshot_t snapshots[3];
    int next;
} feed;

void RunServerCommand() {
    text_t command;
    SystemCall(trap_Argv, 0, command.chars, sizeof command.chars);
    if (Text_Equal(command.chars, "cs")) SystemCall(trap_GetGameState, &game.configstrings);

    const bool isChat = Text_Equal(command.chars, "chat");
    if (isChat || Text_Equal(command.chars, "print")) {
        char text[1024];
        SystemCall(trap_Argv, 1, text, sizeof text);
        SystemCall(trap_Print, text);
        if (isChat) SystemCall(trap_Print, "\n");
    }
}

void Accept(const cgSnapshot_t& snapshot) {
    while (feed.commandSequence < snapshot.serverCommandSequence) {
        if (SystemCall(trap_GetServerCommand, ++feed.commandSequence)) RunServerCommand();
    }

    // One that shows no world still brings commands, the server's farewell among them.
    if (snapshot.flags & SNAPFLAG_NOT_ACTIVE) return;
    game.previous = game.latest ? game.latest : &snapshot;
    game.latest = &snapshot;
    feed.next = (feed.next + 1) % static_cast<int>(sizeof feed.snapshots / sizeof snapshot);
}

}  // namespace

void Feed_Init(int32_t messageSequence, int32_t commandSequence) {
    // After a restart of the video, the message that is current holds a snapshot.
    feed.messageSequence = messageSequence - 1;
    feed.commandSequence = commandSequence;
}

void Feed_Update() {
    int32_t newest = 0;
    int32_t newestTime = 0;
    SystemCall(trap_GetCurrentSnapshotNumber, &newest, &newestTime);

    while (feed.messageSequence < newest) {
        cgSnapshot_t& snapshot = feed.snapshots[feed.next];
        if (SystemCall(trap_GetSnapshot, ++feed.messageSequence, &snapshot)) Accept(snapshot);
    }
}
