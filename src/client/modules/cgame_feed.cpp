// What the client-game module fetches from the rings: snapshots, user commands and server commands.
#include <algorithm>

#include "base/error.h"
#include "base/print.h"
#include "client/console/console.h"
#include "client/messages/messages.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "common/state.h"
#include "platform/system.h"

namespace {

// The text must stay shorter than BIG_INFO_STRING_SIZE, which leaves room for a terminator.
void AppendToBigConfigstring(std::string_view piece) {
    if (connection.bigConfigstring.size() + piece.size() >= BIG_INFO_STRING_SIZE)
        Com_Error(ERROR_DROP, "bcs exceeded BIG_INFO_STRING");
    connection.bigConfigstring += piece;
}

// Applying it may use the tokenizer, and the module is still to read the command.
bool ApplyConfigstring(const char* command) {
    Cmd_TokenizeString(command);
    CL_ConfigstringModified();
    Cmd_TokenizeString(command);
    return true;
}

[[noreturn]] void ObeyDisconnect() {
    if (Cmd_Argc() > 1) Com_Error(ERROR_SERVER_DISCONNECT, "Server disconnected - %s", Cmd_Argv(1));
    Com_Error(ERROR_SERVER_DISCONNECT, "Server disconnected");
}

bool RestartMap() {
    Con_ClearNotify();
    // `cl.commandNumber` is left alone, so CL_GetUserCmd answers for numbers from before the
    // restart with blank commands.
    cl.commands = {};
    cls.lastModuleStart = Sys_Milliseconds();
    return true;
}

// A remote server must not be able to overwrite the player's pictures.
bool TakeLevelShot() {
    if (!Cvar_IsOn(com.sv_running)) return false;

    Con_Close();
    // Each wait holds back the rest of the buffer for a frame, which gives the console time to
    // leave the picture.
    Cbuf_AddText("wait ; wait ; wait ; wait ; screenshot levelshot\n");
    return true;
}

// Tells whether the module is to read the command from the tokenizer. `command` points in there as
// well, so a branch that tokenizes again must return at once.
bool RunServerCommand(const char* text) {
    Cmd_TokenizeString(text);
    const std::string_view command = Cmd_Argv(0);

    if (command == "disconnect") ObeyDisconnect();
    if (command == "cs") return ApplyConfigstring(text);
    if (command == "map_restart") return RestartMap();
    if (command == "clientLevelShot") return TakeLevelShot();

    // A configstring too long for one command comes as its beginning, any middles and its end.
    if (command == "bcs0") {
        // The quote opened here is closed by "bcs2": the pieces ab, cd and ef for index 5 become
        // cs 5 "abcdef".
        connection.bigConfigstring = Str_Format("cs %s \"%s", Cmd_Argv(1), Cmd_Argv(2));
        return false;
    }
    if (command == "bcs1") {
        AppendToBigConfigstring(Cmd_Argv(2));
        return false;
    }
    if (command == "bcs2") {
        AppendToBigConfigstring(Str_FormatTemp("%s\"", Cmd_Argv(2)));
        // The exchange empties the collected text first, so an error while applying it leaves
        // nothing behind. The temporary lives until ApplyConfigstring returns, which tokenizes it
        // twice.
        return ApplyConfigstring(std::exchange(connection.bigConfigstring, {}).c_str());
    }
    return true;
}

}  // namespace

bool CL_GetSnapshot(int32_t number, cgSnapshot_t& snapshot) {
    if (number > cl.snap.messageNum) Com_Error(ERROR_DROP, "CL_GetSnapshot: snapshotNumber > cl.snapshot.messageNum");

    const clientSnap_t& kept = cl.Snapshot(number);
    // The 64-bit difference cannot overflow, whatever number the module passes. A snapshot older
    // than the ring has lost its slot to a newer one.
    if (int64_t{cl.snap.messageNum} - number >= PACKET_BACKUP || !kept.valid) return false;
    // The snapshot may outlast its entities, whose ring is filled at its own pace.
    if (cl.parsedEntityCount - kept.firstEntity >= MAX_PARSE_ENTITIES) return false;

    snapshot.flags = kept.flags;
    snapshot.ping = kept.ping;
    snapshot.serverTime = kept.serverTime;
    std::ranges::copy(kept.areaMask, snapshot.areaMask);
    snapshot.player = kept.player;
    snapshot.serverCommandSequence = kept.serverCommandSequence;

    const int count = std::min(kept.entityCount, MAX_SNAPSHOT_ENTITIES);
    if (count < kept.entityCount)
        Com_DevPrintf("CL_GetSnapshot: truncated %i entities to %i\n", kept.entityCount, count);
    snapshot.entityCount = count;
    for (int i = 0; i < count; ++i) snapshot.entities[i] = cl.ParsedEntity(kept.firstEntity + i);
    return true;
}

bool CL_GetUserCmd(int32_t number, usercmd_t& command) {
    if (number > cl.commandNumber) Com_Error(ERROR_DROP, "CL_GetUserCmd: %i >= %i", number, cl.commandNumber);
    // An older number would find a later command in its slot.
    if (number <= cl.commandNumber - USERCMD_BACKUP) return false;

    command = cl.Command(number);
    return true;
}

bool CL_GetServerCommand(int32_t number) {
    const commandRing_t& ring = connection.serverCommands;
    if (int64_t{ring.sequence} - number >= MAX_RELIABLE_COMMANDS) {
        // A demo may begin long after the commands that the module would start with.
        if (!connection.playback.active)
            Com_Error(ERROR_DROP, "CL_GetServerCommand: a reliable command was cycled out");
        // Keeps the module from taking the arguments of an earlier command for this one.
        Cmd_ClearArgs();
        return false;
    }
    if (number > ring.sequence) Com_Error(ERROR_DROP, "CL_GetServerCommand: requested a command not received");

    // Noted before the command runs, as a disconnect or a bad configstring leaves through
    // Com_Error.
    connection.lastExecutedServerCommand = number;
    Com_DevPrintf("serverCommand: %i : %s\n", number, ring.Text(number));
    if (connection.serverCommandApplied[number & RELIABLE_MASK]) {
        Cmd_ClearArgs();
        return false;
    }
    return RunServerCommand(ring.Text(number));
}
