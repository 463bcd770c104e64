// A client's reliable commands: those that the server answers itself, and the way of all others to the game module.
#include "base/print.h"
#include "common/state.h"
#include "server/clients.h"
#include "server/download.h"
#include "server/game.h"
#include "server/operator.h"
#include "server/variables.h"

namespace {

constexpr rateRule_t USERINFO_RULE = {.burst = 5, .periodMsec = 1000};
constexpr rateRule_t FLOOD_RULE = {.burst = 8, .periodMsec = 500};

// Clients still on their way into the world are not limited, and bots never are.
bool IsLimited(const client_t& client) {
    return client.state == CS_ACTIVE && !SV_IsBot(client);
}

void ChangeUserinfo(client_t& client) {
    // Anything but exactly one non-empty argument is ignored, and the old userinfo stays.
    if (Cmd_Argc() != 2 || *Cmd_Argv(1) == '\0') return;

    SV_CopyUserinfo(client.userinfo, Cmd_Argv(1));
    SV_ApplyUserinfo(client, true, true);
    // The state is tested again because applying the userinfo comes in between, and the module
    // should hear only of clients that are still connected.
    if (client.state >= CS_CONNECTED) SV_CallGame(GAME_CLIENT_USERINFO_CHANGED, SV_ClientNum(client));
}

void FinishDownloads(client_t& client) {
    // A client already in the world needs no game state, so its command has no effect.
    if (client.state == CS_ACTIVE) return;
    Com_DevPrintf("clientDownload: %s Done\n", client.name);
    SV_SendClientGameState(client);
}

struct clientCommand_t {
    std::string_view word;
    void (*run)(client_t& client);
    // True puts the command off: SV_RunClientCommand returns false, the message reader does not
    // count the command as received, and the client's repeat of it is tried afresh.
    bool (*mustWait)(client_t& client) = [](client_t&) { return false; };
};

constexpr clientCommand_t COMMANDS[] = {
    {"userinfo", ChangeUserinfo,
     [](client_t& client) { return IsLimited(client) && SV_LimitExceeded(client.userinfoBucket, USERINFO_RULE); }},
    {"disconnect", [](client_t& client) { SV_DropPlayer(client, "disconnected"); }},
    {"cp", SV_VerifyPaks},
    {"vdr", [](client_t& client) { client.pureAuthentic = client.gotCP = false; }},
    {"download", SV_BeginDownload},
    {"nextdl", SV_AcknowledgeBlock},
    {"stopdl", SV_AbortDownload},
    {"donedl", FinishDownloads,
     [](client_t& client) { return client.state != CS_ACTIVE && SV_GamestateLimitExceeded(client); }},
};

bool IsFlooding(client_t& client) {
    // The bucket is asked last, so commands that are exempt do not count against it.
    return !Cvar_IsOn(com.cl_running) && IsLimited(client) && Cvar_IsOn(sv_vars.floodProtect) &&
           SV_LimitExceeded(client.floodBucket, FLOOD_RULE);
}

void HandToGame(client_t& client) {
    // Unlike a command that must wait, a flooding one is lost: SV_RunClientCommand still returns
    // true, so it counts as received.
    if (IsFlooding(client)) return Com_DevPrintf("client text ignored for %s: %s\n", client.name, Cmd_Argv(0));
    if (sv.state != SS_GAME || client.state < CS_PRIMED) return;

    // The module may put the arguments on a console line, as it does for a vote.
    Cmd_SanitizeArgs(SV_IsLegacyGame() ? "\n\r;" : "\n\r");
    SV_CallGame(GAME_CLIENT_COMMAND, SV_ClientNum(client));
}

}  // namespace

bool SV_RunClientCommand(client_t& client, const char* text) {
    if (client.state < CS_CONNECTED) return true;
    Cmd_TokenizeString(text);
    const std::string_view word = Cmd_Argv(0);

    // Words must match exactly, case included; one that differs goes to the game module.
    for (const clientCommand_t& command : COMMANDS) {
        if (word != command.word) continue;
        if (command.mustWait(client)) return false;
        command.run(client);
        return true;
    }

    // Kept out of the table because it depends on a setting: with clientTLD off, the word goes to
    // the game module like any other.
    if (word == "locations" && Cvar_IsOn(sv_vars.clientTLD))
        SV_ShowLocations(&client);
    else
        HandToGame(client);
    return true;
}
