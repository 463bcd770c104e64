/*
 * Gives the server's operator the console commands that start, restart and stop levels, remove
 * players, talk to them and print what the server knows. Two tables tie command words to handlers,
 * and registering a table is all that makes its commands available. A handler reads its words from
 * the tokenized command line, so helpers such as SV_PlayerOfArgument take no parameter and look at
 * the first argument themselves. Those lookups print their own message when they fail, and their
 * callers just stop on null. Handlers that need a level are wrapped in WhileRunning, which checks
 * sv_running first.
 */
#include "server/operator.h"

#include <algorithm>
#include <optional>

#include "base/color.h"
#include "base/print.h"
#include "common/edit_field.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "filesystem/pure.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/filter.h"
#include "server/level.h"
#include "server/masters.h"
#include "server/server.h"
#include "server/variables.h"
#include "server/world.h"

namespace {

constexpr int DEFAULT_RESTART_SECONDS = 5;
constexpr size_t MAX_CHAT_LENGTH = 1000;
constexpr size_t MAX_SLOT_DIGITS = 9;  // more could wrap round to a slot that is in use

// The handler is a template argument, so each wrapped command becomes a plain function that fits
// in a constexpr table.
template <commandFunc_t command>
void WhileRunning() {
    if (Cvar_IsOn(com.sv_running))
        command();
    else
        Com_Printf("Server is not running.\n");
}

// Digits only, so "-1", "+1" and the empty string are no slot numbers. Nine digits give at most
// 999999999, which still fits in an int.
bool IsSlotNumber(std::string_view text) {
    return !text.empty() && text.size() <= MAX_SLOT_DIGITS && std::ranges::all_of(text, Char_IsDigit);
}

// Matches the name as the client set it, colour codes included, or its cleaned form, both without
// regard to case. The cleaning gets a writable copy, so that the client's own name stays as it is.
bool HasName(const client_t& client, std::string_view name) {
    std::string clean = client.name;
    return Str_EqualNoCase(client.name, name) || Str_EqualNoCase(Str_CleanPrintable(clean.data()), name);
}

// The text is converted before it is checked, but the result counts only once IsSlotNumber has
// accepted the text: "3x" ends in the first message, whatever number it gave. Each way to fail has
// its own message, so a caller need not add one.
client_t* PlayerOfSlotArgument() {
    const char* text = Cmd_Argv(1);
    const int number = Str_ToInt(text);
    client_t* client = SV_FindClient(number);

    if (!IsSlotNumber(text))
        Com_Printf("Bad slot number: %s\n", text);
    else if (!client)
        Com_Printf("Bad client slot: %i\n", number);
    else if (client->state == CS_FREE)
        Com_Printf("Client %i is not active\n", number);
    else
        return client;
    return nullptr;
}

// Word 1 is the command itself, so only the map name after it is completed. Loose directories are
// offered only while sv_pure is off.
void CompleteMapName(const char*, int wordNumber) {
    if (wordNumber != 2) return;
    const uint32_t loose = Cvar_IsOn(sv_vars.pure) ? 0 : uint32_t{FS_LIST_DIRS};
    Field_CompleteFilename("maps", "bsp", true, FS_LIST_PURE_PAKS | FS_LIST_ALL_PAKS | FS_LIST_IGNORE_PURE | loose);
}

// The list of a pure server that the client is on has no say in a map of our own.
bool FindMap(const char* name) {
    const std::string path = Str_Format("maps/%s.bsp", name);
    // Lasts until the function returns, so it covers the file lookup below. A negative length
    // means that there is no such file.
    const pureSuspension_t suspension;
    if (FS_FileLength(path.c_str()) >= 0) return true;

    Com_Printf("Can't find map %s\n", path.c_str());
    return false;
}

// Sets the variables that a command's word implies. Words with "sp" force the single player game
// type, no warmup and eight slots. The others leave the game type alone, unless it is still single
// player from an earlier spmap; then it goes back to 0. Plain "map" and "devmap" keep vl_promode
// as it was.
void ChooseRules(std::string_view word) {
    Cvar_Get("g_gametype", "0", CVAR_USERINFO | CVAR_SERVERINFO | CVAR_LATCHED);
    if (word.starts_with("sp")) {
        Cvar_SetInteger("g_gametype", GAMETYPE_SINGLE_PLAYER);
        Cvar_Set("g_doWarmup", "0");
        Cvar_SetUnforced("sv_maxclients", "8");
        return;
    }

    if (word.ends_with("cpm")) Cvar_Set("vl_promode", "1");
    if (word.ends_with("vy3")) Cvar_Set("vl_promode", "0");
    if (sv_vars.gametype->intValue == GAMETYPE_SINGLE_PLAYER) Cvar_Set("g_gametype", "0");
}

// The command's own word says how: [sp][dev] and then map, cpm or vy3.
void SV_Map_f() {
    // The map is looked for before anything is changed, so a mistyped name leaves the running
    // level and its rules alone.
    const char* name = Cmd_Argv(1);
    if (*name == '\0' || !FindMap(name)) return;

    const std::string word = Str_Lowered(Cmd_Argv(0));
    const bool cheats = word.find("dev") != std::string::npos;
    // Must come before the spawn, so that the new level starts under these rules.
    ChooseRules(word);
    SV_SpawnMap(name, cheats || word.starts_with("sp"));
    // Written on each successful start, so a plain map after a devmap turns cheats off again. For
    // "spmap" the spawn gets true yet sv_cheats becomes 0; for "spdevmap" they are true and 1.
    Cvar_Set("sv_cheats", cheats ? "1" : "0");
}

// Either announces a restart for later or restarts at once. It does nothing in the frame in which
// the level began, or while a restart is already pending, which a restartTime other than 0 marks.
void SV_MapRestart_f() {
    if (com.frameTime == sv.levelFrameTime || sv.restartTime != 0) return;

    const int delay = Cmd_Argc() > 1 ? Str_ToInt(Cmd_Argv(1)) : DEFAULT_RESTART_SECONDS;
    // A countdown is used only without warmup. With no argument at sv.time 60000, the restart is
    // set for 60000 + 5 * 1000 = 65000, and the configstring tells the clients that time.
    if (delay != 0 && Cvar_GetIntegerValue("g_doWarmup") == 0) {
        sv.restartTime = Math_WrapAdd(sv.time, Math_WrapMultiply(delay, 1000));
        SV_SetConfigstring(CFG_WARMUP, Str_FormatTemp("%i", sv.restartTime));
    } else if (sv_vars.maxclients->modified || sv_vars.gametype->modified || sv_vars.pure->modified) {
        // A change to the slots, the game type or purity calls for a full spawn of the same map
        // instead of SV_RestartLevel.
        Com_Printf("variable change -- restarting.\n");
        SV_SpawnMap(sv_vars.mapname->text, false);
    } else {
        SV_RestartLevel(delay);
    }
}

// The slot lingers from now on, so that the client hears of it.
void Kick(client_t& client) {
    SV_DropPlayer(client, "was kicked");
    client.lastPacketTime = svs.time;
}

// A slot number or a player's name is tried before the words "all" and "allbots", so somebody who
// bears such a name is the one kicked.
void SV_Kick_f() {
    if (Cmd_Argc() != 2)
        return Com_Printf("Usage: kick <player name>\nkick all = kick everyone\nkick allbots = kick all bots\n");

    if (client_t* player = SV_PlayerOfArgument())
        return SV_IsLocalClient(*player) ? Com_Printf("Cannot kick host player\n") : Kick(*player);

    const bool all = Str_EqualNoCase(Cmd_Argv(1), "all");
    const bool bots = Str_EqualNoCase(Cmd_Argv(1), "allbots");
    // "all" spares only local clients, "allbots" takes only bots, and any other word matches
    // nobody here.
    for (client_t& client : svs.clients)
        if (client.state != CS_FREE && (all ? !SV_IsLocalClient(client) : bots && SV_IsBot(client))) Kick(client);
}

void SV_ClientKick_f() {
    if (Cmd_Argc() != 2) return Com_Printf("Usage: kicknum <client number>\n");

    client_t* player = PlayerOfSlotArgument();
    if (player && SV_IsLocalClient(*player))
        SV_SendReliableCommand(nullptr, "print \"%s\"", "Cannot kick host player\n");
    else if (player)
        Kick(*player);
}

void SV_DumpUser_f() {
    if (Cmd_Argc() != 2) return Com_Printf("Usage: dumpuser <userid>\n");

    if (const client_t* player = SV_PlayerOfArgument()) {
        Com_Printf("userinfo\n--------\n");
        Info_Print(player->userinfo);
    }
}

// Reads the configstring and not the variables behind it.
void SV_ServerInfo_f() {
    Com_Printf("Server info settings:\n");
    Info_Print(sv.configstrings[CFG_SERVERINFO]);
}

void SV_SystemInfo_f() {
    Com_Printf("System info settings:\n");
    Info_Print(sv.configstrings[CFG_SYSTEMINFO]);
}

// None when it is too long.
std::optional<std::string> ChatText(int firstArgument) {
    const std::string text = Cmd_ArgsFrom(firstArgument);
    // The limit applies to the text with its quotes still on. A text that starts with a quote
    // loses its first and last characters: "hello" in quotes has 7, and the 5 from index 1 are
    // kept.
    if (text.size() > MAX_CHAT_LENGTH) return std::nullopt;
    return text.starts_with('"') ? text.substr(1, text.size() - 2) : text;
}

void SV_Say_f() {
    if (const auto text = ChatText(1); text && Cmd_Argc() > 1)
        SV_SendReliableCommand(nullptr, "chat \"console: %s\"", text->c_str());
}

void SV_Tell_f() {
    if (Cmd_Argc() < 3) return Com_Printf("Usage: tell <client number> <text>\n");

    client_t* player = PlayerOfSlotArgument();
    // The text starts at the third word, after the command and the slot. If it is too long,
    // nothing is sent.
    const auto text = ChatText(2);
    if (!player || !text) return;

    const std::string message = "^6console: " + *text;
    Com_Printf("%s\n", message.c_str());
    SV_SendReliableCommand(player, "chat \"%s\"", message.c_str());
}

void SV_Locations_f() {
    if (Cvar_IsOn(sv_vars.clientTLD))
        SV_ShowLocations(nullptr);
    else
        Com_Printf("Disabled on this server.\n");
}

// Entries without WhileRunning also work with no server up: the map family starts one, and
// SV_Shutdown returns by itself when none runs. All words of the map family share SV_Map_f, which
// tells them apart by the word typed, so a new variant must follow that spelling.
constexpr commandDefinition_t OPERATOR_COMMANDS[] = {
    {"heartbeat", SV_ScheduleHeartbeat},
    {"kick", WhileRunning<SV_Kick_f>},
    {"clientkick", WhileRunning<SV_ClientKick_f>},
    {"status", WhileRunning<SV_PrintStatus>},
    {"dumpuser", WhileRunning<SV_DumpUser_f>},
    {"map_restart", WhileRunning<SV_MapRestart_f>, nullptr, CMD_STOPS_MODULES},
    {"sectorlist", WhileRunning<SV_SectorList_f>},
    {"map", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"cpm", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"vy3", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"devmap", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"devcpm", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"devvy3", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"spmap", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"spdevmap", SV_Map_f, CompleteMapName, CMD_STOPS_MODULES},
    {"killserver", [] { SV_Shutdown("killserver"); }, nullptr, CMD_STOPS_MODULES},
    {"filter", WhileRunning<SV_Filter_f>},
    {"filtercmd", WhileRunning<SV_FilterCmd_f>},
};

constexpr commandDefinition_t DEDICATED_COMMANDS[] = {
    {"serverinfo", WhileRunning<SV_ServerInfo_f>},
    {"systeminfo", WhileRunning<SV_SystemInfo_f>},
    {"tell", WhileRunning<SV_Tell_f>},
    {"say", WhileRunning<SV_Say_f>},
    {"locations", WhileRunning<SV_Locations_f>},
};

}  // namespace

void SV_RegisterOperatorCommands() {
    Cmd_AddCommands(OPERATOR_COMMANDS);
}

void SV_AddDedicatedCommands() {
    Cmd_AddCommands(DEDICATED_COMMANDS);
}

// Uses the same table as SV_AddDedicatedCommands, so the commands of OPERATOR_COMMANDS stay.
void SV_RemoveDedicatedCommands() {
    Cmd_RemoveCommands(DEDICATED_COMMANDS);
}

client_t* SV_PlayerOfArgument() {
    const char* text = Cmd_Argv(1);
    if (*text == '\0') {
        Com_Printf("No player specified.\n");
        return nullptr;
    }

    // A slot number wins over a name. If slot 7 is free or does not exist, "7" is still tried as a
    // name.
    client_t* numbered = IsSlotNumber(text) ? SV_FindClient(Str_ToInt(text)) : nullptr;
    if (numbered && numbered->state != CS_FREE) return numbered;
    // By name, only clients from CS_CONNECTED up are found, while a number finds any slot that is
    // not free. Of two players with the same name, the one in the lower slot is returned.
    for (client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED && HasName(client, text)) return &client;

    Com_Printf("Player %s is not on the server\n", text);
    return nullptr;
}
