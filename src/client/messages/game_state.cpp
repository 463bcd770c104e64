// The game state: all configstrings and baselines at the start of a level, and the changes to the former.
#include "base/error.h"
#include "client/client.h"
#include "client/console/console.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/messages/messages.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/cvar.h"
#include "filesystem/search_path.h"
#include "network/delta.h"

namespace {

constexpr size_t MAX_DOWNLOAD_URL = 255;

// Counts the empty text at offset 0.
constexpr int32_t EMPTY_GAMESTATE_CHARS = 1;

// The 1 is for the terminator: with 1 character used, "abc" makes it 5.
int SizeWith(const gameState_t& state, std::string_view text) {
    return state.used + static_cast<int>(text.size()) + 1;
}

// Texts lie one behind the other, each with its terminator. After the empty text, "abc" gets
// offset 1 and the next one offset 5. When the text does not fit, the state stays untouched and
// the caller raises the error.
bool AppendConfigstring(gameState_t& state, int index, std::string_view text) {
    if (SizeWith(state, text) > MAX_GAMESTATE_CHARS) return false;

    state.offsets[index] = state.used;
    Y_strncpyz(std::span{state.text}.subspan(state.used), text);
    state.used = SizeWith(state, text);
    return true;
}

// The game state that follows already contains what these commands changed, and running them later
// would put older texts over newer ones. CL_GetServerCommand skips the marked slots, and
// ParseServerCommand lifts the mark when a slot is filled again. The space in each prefix keeps
// longer command names from matching.
void MarkConfigstringCommandsApplied() {
    for (int slot = 0; slot < MAX_RELIABLE_COMMANDS; ++slot) {
        const std::string_view text = connection.serverCommands.Text(slot);
        for (const char* prefix : {"cs ", "bcs0 ", "bcs1 ", "bcs2 "})
            connection.serverCommandApplied[slot] |= text.starts_with(prefix);
    }
}

void ReadConfigstring(msg_t& message) {
    const int index = MSG_ReadShort(message);
    if (index < 0 || index >= MAX_CONFIGSTRINGS) Com_Error(ERROR_DROP, "configstring > MAX_CONFIGSTRINGS");

    const std::string_view text = MSG_ReadBigString(message);
    if (!AppendConfigstring(cl.gameState, index, text))
        Com_Error(ERROR_DROP, "MAX_GAMESTATE_CHARS exceeded: %i", SizeWith(cl.gameState, text));
}

void ReadBaseline(msg_t& message) {
    const int number = MSG_ReadBits(message, ENTITY_NUMBER_BITS);
    if (number < 0 || number >= MAX_GAME_ENTITIES) Com_Error(ERROR_DROP, "Baseline number out of range: %i", number);

    MSG_ReadDeltaEntity(message, nullptr, cl.baselines[number], number);
    cl.hasBaseline[number] = true;
}

void ReadLevel(msg_t& message) {
    // ParseServerCommand ignores commands up to this number as repeats.
    connection.serverCommands.sequence = MSG_ReadLong(message);
    // Offset 0 stays reserved for the empty text, so an index for which no configstring arrives
    // reads as empty.
    cl.gameState.used = EMPTY_GAMESTATE_CHARS;
    for (int operation; (operation = MSG_ReadByte(message)) != svc_EOF;) {
        switch (operation) {
        case svc_configstring: ReadConfigstring(message); break;
        case svc_baseline: ReadBaseline(message); break;
        default: Com_Error(ERROR_DROP, "CL_ParseGamestate: bad command byte");
        }
    }
    connection.messageContent |= MESSAGE_GAMESTATE;
    connection.clientNum = MSG_ReadLong(message);
    connection.checksumFeed = MSG_ReadLong(message);
}

void NoteDownloadOffer() {
    const char* serverInfo = cl.Configstring(CFG_SERVERINFO);
    connection.download.serverFlags = Str_ToInt(Info_ValueForKey(serverInfo, "sv_allowDownload"));

    // The cut comes before the slash is removed, so the result has at most 255 characters, and 254
    // if the last one kept was a slash.
    std::string_view url = std::string_view{Info_ValueForKey(serverInfo, "sv_dlURL")}.substr(0, MAX_DOWNLOAD_URL);
    if (url.ends_with('/')) url.remove_suffix(1);
    connection.download.serverUrl = url;
}

void FollowServersFileSystem(const std::string& formerGameDirectory) {
    const bool moved = (Cvar_GetFlags("fs_game") & CVAR_WAS_MODIFIED) != 0;
    // Remembered at the first move alone: after a second server with yet another directory, this
    // is still the one from before the first.
    if (moved && !cls.savedGameDirectory) cls.savedGameDirectory = formerGameDirectory;

    // While this is in force, CL_ShutdownAll gives up window and sound device, and
    // CL_SystemInfoChanged takes the modified mark off fs_game.
    const ScopedFlag switching{cls.gameSwitch, moved};
    FS_RestartIfNeeded(connection.checksumFeed);
}

}  // namespace

void CL_ParseGamestate(msg_t& message) {
    Con_Close();
    connection.connectPacketCount = 0;
    Cvar_Set("com_errorMessage", "");
    CL_ClearRecord(cl);
    MarkConfigstringCommandsApplied();

    ReadLevel(message);
    NoteDownloadOffer();

    // Must be read before CL_SystemInfoChanged, which may set fs_game to the server's directory.
    const std::string formerGameDirectory = Cvar_GetStringValue("fs_game");
    CL_SystemInfoChanged(true);
    if (Cvar_IsOn(cl_vars.autoRecordDemo) && !connection.playback.active) CL_StopRecording();
    FollowServersFileSystem(formerGameDirectory);

    CL_StartDownloads();
    Cvar_Set("cl_paused", "0");
}

void CL_ConfigstringModified() {
    const int changed = Str_ToInt(Cmd_Argv(1));
    if (changed < 0 || changed >= MAX_CONFIGSTRINGS)
        Com_Error(ERROR_DROP, "CL_ConfigstringModified: bad index %i", changed);

    const std::string_view newText = Cmd_ArgsFrom(2);
    if (newText == cl.Configstring(changed)) return;

    // The texts are packed, so one of another length moves those behind it. The new state is built
    // aside, because cl.Configstring still reads the old one in the loop.
    gameState_t rebuilt = {.used = EMPTY_GAMESTATE_CHARS};
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        const std::string_view text = index == changed ? newText : cl.Configstring(index);
        // An empty text is not stored. Its offset stays 0, where the empty text lies.
        if (!text.empty() && !AppendConfigstring(rebuilt, index, text))
            Com_Error(ERROR_DROP, "MAX_GAMESTATE_CHARS exceeded");
    }
    cl.gameState = rebuilt;

    if (changed == CFG_SYSTEMINFO) CL_SystemInfoChanged(false);
}
