// The settings that a server imposes on its clients, and the limits to that.
#include <algorithm>

#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "client/client.h"
#include "client/state.h"
#include "common/state.h"
#include "filesystem/pure.h"

namespace {

// These are meant for the engine, and become no variables.
constexpr std::string_view ENGINE_KEYS[] = {
    "sv_pure",           "sv_serverid",           "sv_fps",  "sv_paks", "sv_pakNames",
    "sv_referencedPaks", "sv_referencedPakNames", "fs_game",
};

// Prediction needs these, which not every module marks as system info.
constexpr std::string_view MOVEMENT_VARIABLES[] = {"g_synchronousClients", "pmove_fixed", "pmove_msec"};

// The engine runs the text of these as commands.
constexpr std::string_view COMMAND_VARIABLES[] = {"nextdemo", "nextmap", "activeAction"};

bool IsAmong(std::string_view name, std::span<const std::string_view> names) {
    return std::ranges::any_of(names, [name](std::string_view listed) { return Str_EqualNoCase(name, listed); });
}

void ApplyGameDirectory(const std::string& directory) {
    if (!directory.empty() && Path_IsInvalidDirName(directory)) {
        Com_Printf("^3WARNING: Server sent invalid fs_game value %s\n", directory.c_str());
    } else if (directory != Cvar_GetStringValue("fs_game")) {
        Cvar_Set("fs_game", directory.c_str());
    }
}

void ApplyPakLists(std::span<const infoPair_t> pairs) {
    // A local server shares the file system, and has its archives by definition.
    const auto value = [pairs](std::string_view key) {
        return std::string{Cvar_IsOn(com.sv_running) ? "" : Info_TokenizedValue(pairs, key)};
    };
    FS_SetPureServerPaks(value("sv_paks").c_str());
    FS_SetServerReferencedPaks(value("sv_referencedPaks").c_str(), value("sv_referencedPakNames").c_str());
}

void ApplyVariable(const std::string& name, const std::string& value) {
    const uint32_t flags = Cvar_GetFlags(name.c_str());
    const bool open = (flags & (CVAR_MISSING | CVAR_SYSTEMINFO | CVAR_USER_CREATED | CVAR_FROM_SERVER)) != 0;
    if (IsAmong(name, COMMAND_VARIABLES) || !(open || IsAmong(name, MOVEMENT_VARIABLES))) {
        Com_Printf("^3WARNING: server is not allowed to set %s=%s\n", name.c_str(), value.c_str());
    } else if (flags != CVAR_MISSING) {
        Cvar_SetFromVM(name.c_str(), value.c_str());
    } else if (Cvar_FreeRecords() > CVAR_ENGINE_RESERVE) {
        Cvar_Get(name.c_str(), value.c_str(), CVAR_ROM | CVAR_FROM_SERVER);
    } else {
        Com_Error(ERROR_DROP, "CL_SystemInfoChanged: the server creates too many variables");
    }
}

}  // namespace

void CL_SystemInfoChanged(bool firstTime) {
    const std::string info = cl.Configstring(CFG_SYSTEMINFO);
    const std::vector<infoPair_t> pairs = Info_Tokenize(info);

    cl.serverId = Str_ToInt(Info_TokenizedValue(pairs, "sv_serverid"));
    if (connection.playback.active) return;
    connection.pureServer = Str_ToInt(Info_TokenizedValue(pairs, "sv_pure")) != 0;

    // The restart in another directory resets the variables, and then comes here again.
    ApplyGameDirectory(std::string{Info_TokenizedValue(pairs, "fs_game")});
    if (firstTime && (Cvar_GetFlags("fs_game") & CVAR_WAS_MODIFIED)) return;
    if (CL_GameSwitch()) Cvar_SetModified("fs_game", false);

    connection.cheatsAllowed = Str_ToInt(Info_TokenizedValue(pairs, "sv_cheats")) != 0;
    if (!connection.cheatsAllowed) Cvar_ResetCheatVars();

    ApplyPakLists(pairs);
    for (const infoPair_t& pair : pairs) {
        if (!IsAmong(pair.key, ENGINE_KEYS)) ApplyVariable(std::string{pair.key}, std::string{pair.value});
    }
}
