#include "server/bots.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/scalar.h"
#include "common/cvar.h"
#include "server/clients.h"
#include "server/game.h"
#include "server/state.h"
#include "server/variables.h"

namespace {

constexpr size_t MAX_DEBUG_POLY_POINTS = 128;
constexpr int MAX_DEBUG_POLYS = 65536;
constexpr int NO_POLYGON = 0;

struct botDebugPoly_t {
    bool inuse = false;
    int color = 0;
    std::vector<vector3_t> points;
};

struct {
    bool enabled = false;
    std::vector<botDebugPoly_t> polygons;  // the first is never handed out
} bots;

struct botVariable_t {
    const char* name;
    const char* value;
    uint32_t flags = 0;
};

// Most are only for the game module to read.
constexpr botVariable_t BOT_VARIABLES[] = {
    {"bot_enable", "0"},
    {"bot_developer", "0", CVAR_CHEAT},
    {"bot_debug", "0", CVAR_CHEAT},
    {"bot_maxdebugpolys", "2"},
    {"bot_groundonly", "1"},
    {"bot_reachability", "0"},
    {"bot_visualizejumppads", "0", CVAR_CHEAT},
    {"bot_forceclustering", "0"},
    {"bot_forcereachability", "0"},
    {"bot_forcewrite", "0"},
    {"bot_aasoptimize", "0"},
    {"bot_saveroutingcache", "0"},
    {"bot_thinktime", "100"},
    {"bot_reloadcharacters", "0"},
    {"bot_testichat", "0"},
    {"bot_testrchat", "0"},
    {"bot_testsolid", "0", CVAR_CHEAT},
    {"bot_testclusters", "0", CVAR_CHEAT},
    {"bot_fastchat", "0"},
    {"bot_nochat", "0"},
    {"bot_pause", "0", CVAR_CHEAT},
    {"bot_report", "0", CVAR_CHEAT},
    {"bot_grapple", "0"},
    {"bot_rocketjump", "1"},
    {"bot_challenge", "0"},
    {"bot_minplayers", "0"},
    {"bot_interbreedchar", "", CVAR_CHEAT},
    {"bot_interbreedbots", "10", CVAR_CHEAT},
    {"bot_interbreedcycle", "20", CVAR_CHEAT},
    {"bot_interbreedwrite", "", CVAR_CHEAT},
};

}  // namespace

void SV_BotInitCvars() {
    for (const botVariable_t& variable : BOT_VARIABLES) Cvar_Get(variable.name, variable.value, variable.flags);
}

void SV_BotInitBotLib() {
    bots.polygons.assign(std::clamp(Cvar_GetIntegerValue("bot_maxdebugpolys"), 0, MAX_DEBUG_POLYS), {});
}

void SV_BotReadSwitch() {
    bots.enabled = Cvar_IsOn(Cvar_Get("bot_enable", "0", CVAR_LATCHED));
}

void SV_BotFrame(int time) {
    if (bots.enabled && SV_HasGameModule()) SV_CallGame(GAME_BOT_START_FRAME, time);
}

int SV_BotAllocateClient() {
    const auto client = std::ranges::find(svs.clients, CS_FREE, &client_t::state);
    if (client == svs.clients.end()) return -1;

    const int clientNum = SV_ClientNum(*client);
    client->gentity = &SV_GentityNum(clientNum);
    client->gentity->s.number = clientNum;
    client->state = CS_ACTIVE;
    client->lastPacketTime = svs.time;
    client->netchan.remoteAddress.type = NA_BOT;
    client->rate = 0;
    client->snapshotMsec = SV_FrameMsec();
    client->tld[0] = '\0';
    client->country = "BOT";

    // What the slot's last owner left unread is not for the bot, and could overflow its queue at once.
    client->reliableAcknowledge = client->reliableSequence;
    return clientNum;
}

void SV_BotFreeClient(int clientNum) {
    client_t* client = SV_FindClient(clientNum);
    if (!client) Com_Error(ERROR_DROP, "SV_BotFreeClient: bad clientNum: %i", clientNum);

    SV_ReleaseClient(*client);
    client->state = CS_FREE;
    client->name[0] = '\0';
    if (client->gentity) client->gentity->r.svFlags &= ~SVF_BOT;
}

bool SV_BotGetServerCommand(int clientNum, std::span<char> buffer) {
    client_t* client = SV_FindClient(clientNum);
    if (!client) return false;

    client->lastPacketTime = svs.time;
    if (client->reliableAcknowledge == client->reliableSequence) return false;

    client->reliableAcknowledge = Math_WrapAdd(client->reliableAcknowledge, 1);
    const char* command = client->reliableCommands[client->reliableAcknowledge & RELIABLE_MASK];
    if (command[0] == '\0') return false;
    if (!buffer.empty()) Y_strncpyz(buffer, command);
    return true;
}

int SV_BotGetSnapshotEntity(int clientNum, int index) {
    client_t* client = SV_FindClient(clientNum);
    if (!client || index < 0 || index >= SV_OutgoingFrame(*client).num_entities) return -1;
    return SV_OutgoingFrame(*client).ents[index]->number;
}

int SV_BotDebugPolygonCreate(int color, std::span<const vector3_t> points) {
    if (points.size() > MAX_DEBUG_POLY_POINTS) return NO_POLYGON;

    for (int number = NO_POLYGON + 1; number < std::ssize(bots.polygons); ++number) {
        if (bots.polygons[number].inuse) continue;
        bots.polygons[number] = {true, color, {points.begin(), points.end()}};
        return number;
    }
    return NO_POLYGON;
}

void SV_BotDebugPolygonDelete(int number) {
    if (number > NO_POLYGON && number < std::ssize(bots.polygons)) bots.polygons[number].inuse = false;
}

void SV_BotDrawDebugPolygons(drawPolygon_t drawPoly) {
    for (const botDebugPoly_t& polygon : bots.polygons)
        if (polygon.inuse) drawPoly(polygon.color, polygon.points);
}
