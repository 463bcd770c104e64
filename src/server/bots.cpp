/*
 * Joins the server to the bot library and looks after the client slots that bots take. The library
 * pointer, the enabled switch and the pool of debug polygons are shared through `bots`.
 * SV_BotInitCvars comes first, then SV_BotInitBotLib, which sizes the pool and gives the library
 * its callbacks into the server; SV_BotReadSwitch must precede SV_BotLibSetup, which does nothing
 * while bots are off. A bot has no network connection, so its commands and snapshots are fetched
 * from its slot by polling.
 */
#include "server/bots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/error.h"
#include "base/geometry.h"
#include "base/print.h"
#include "base/scalar.h"
#include "botlib/botlib.h"
#include "common/cvar.h"
#include "server/clients.h"
#include "server/game.h"
#include "server/state.h"
#include "server/variables.h"
#include "server/world.h"

namespace {

constexpr size_t MAX_DEBUG_POLY_POINTS = 128;
constexpr int MAX_DEBUG_POLYS = 65536;
// Doubles as the failure result of SV_BotDebugPolygonCreate, which is why searches start at 1.
constexpr int NO_POLYGON = 0;

struct botDebugPoly_t {
    bool inuse = false;
    int color = 0;
    std::vector<vector3_t> points;
};

struct {
    const botlib_api_t* library = nullptr;
    // The value that SV_BotReadSwitch last took. The code here tests this and not the variable, so
    // a change of bot_enable has no effect until that function runs again.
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

// Filled by position, so the order must follow the fields of world_trace_t.
world_trace_t ForLibrary(const trace_t& trace) {
    return {trace.allsolid != 0, trace.startsolid != 0, trace.fraction, trace.endpos,
            trace.plane,         trace.surfaceFlags,    trace.entityNum};
}

// The library passes the box between the two points, but the server's trace request wants start,
// end, box.
world_trace_t SV_BotWorldTrace(vector3_t start, const bounds_t& box, vector3_t end, int passEntity, int contentMask) {
    return ForLibrary(SV_Trace({start, end, box, contentMask}, passEntity));
}

// Here the number names the entity to be hit, whereas in SV_BotWorldTrace it names the one to pass
// through.
world_trace_t SV_BotEntityTrace(vector3_t start, const bounds_t& box, vector3_t end, int entity, int contentMask) {
    return ForLibrary(SV_TraceAgainstEntity({start, end, box, contentMask}, entity));
}

bounds_t SV_BotInlineModelBounds(int inlineModel, vector3_t angles) {
    const bounds_t bounds = CM_ModelBounds(CM_InlineModel(inlineModel));
    // Unrotated models keep their exact bounds. For any other angles the box is a cube made from
    // the radius, the same for every rotation: a radius of 50 gives -50 to 50 on each axis.
    if (angles == vector3_t{}) return bounds;

    const float radius = Bounds_Radius(bounds);
    return {{-radius, -radius, -radius}, {radius, radius, radius}};
}

void SV_BotClientCommand(int clientNum, const char* command) {
    client_t* client = SV_FindClient(clientNum);
    if (client && client->state >= CS_CONNECTED) SV_RunClientCommand(*client, command);
}

// A line is drawn as a ribbon.
void SV_BotDebugLineShow(int number, vector3_t start, vector3_t end, int color) {
    constexpr float HALF_WIDTH = 2;
    constexpr double NEARLY_UPRIGHT = 0.99;
    // Lines share the numbers of the polygons, so 0, the result of a failed SV_BotDebugLineCreate,
    // is ignored here.
    if (number <= NO_POLYGON || number >= std::ssize(bots.polygons)) return;

    const vector3_t direction = Vec3_Normalized(end - start);
    // A horizontal vector at right angles to the line. For a nearly vertical line x and y are
    // close to zero and give no usable direction, so the x axis is taken.
    const vector3_t across =
        std::fabs(direction.z) <= NEARLY_UPRIGHT ? vector3_t{direction.y, -direction.x, 0} : vector3_t{1, 0, 0};
    const vector3_t side = Vec3_Normalized(across) * HALF_WIDTH;
    // The corners go round the outline, so the ribbon does not cross itself. A line along x has
    // the side (0, -2, 0) and so is 4 units wide. The whole slot is replaced, so a line can be
    // moved by showing it again.
    bots.polygons[number] = {true, color, {start + side, start - side, end - side, end + side}};
}

int SV_BotPointContents(vector3_t point) {
    return SV_PointContents(point, -1);
}

bool SV_BotInPVS(vector3_t from, vector3_t to) {
    return SV_InPVS(from, to);
}

const char* SV_BotEntityText() {
    return CM_EntityString();
}

int SV_BotDebugLineCreate() {
    // Only reserves a number; the polygon has no points until SV_BotDebugLineShow gives it some.
    return SV_BotDebugPolygonCreate(0, {});
}

void SV_BotDebugLineDelete(int number) {
    SV_BotDebugPolygonDelete(number);
}

botlib_services_t Services() {
    // The core services must come first, for copying them later would overwrite the server's
    // callbacks set below.
    botlib_services_t services = BotLib_CoreServices();
    services.traceWorld = SV_BotWorldTrace;
    services.traceEntity = SV_BotEntityTrace;
    services.contentsAt = SV_BotPointContents;
    services.pointsInPVS = SV_BotInPVS;
    services.entityText = SV_BotEntityText;
    services.modelBounds = SV_BotInlineModelBounds;
    services.clientCommand = SV_BotClientCommand;
    services.debugLineAlloc = SV_BotDebugLineCreate;
    services.debugLineFree = SV_BotDebugLineDelete;
    services.debugLinePlace = SV_BotDebugLineShow;
    services.debugPolyAlloc = SV_BotDebugPolygonCreate;
    services.debugPolyFree = SV_BotDebugPolygonDelete;
    return services;
}

// The library's test hook gets the switches of the debug drawing and the first player's view.
void SV_BotLibTest() {
    constexpr int BUTTON_FIRST = 1;
    const client_t& first = svs.clients.front();
    int flags = first.lastUsercmd.buttons & BUTTON_FIRST ? BOTLIBTEST_BUTTON : 0;
    if (Cvar_IsOn(Cvar_Get("bot_reachability", "0", 0))) flags |= BOTLIBTEST_REACHABILITY;
    if (Cvar_IsOn(Cvar_Get("bot_groundonly", "1", 0))) flags |= BOTLIBTEST_GROUND_ONLY;

    // Without an entity in the first slot, the view is the origin with zero angles.
    const entityShared_t* body = first.gentity ? &first.gentity->r : nullptr;
    SV_BotLibrary().BotLibTest(flags, nullptr, body ? body->currentOrigin : vector3_t{},
                               body ? body->currentAngles : vector3_t{});
}

}  // namespace

void SV_BotInitCvars() {
    for (const botVariable_t& variable : BOT_VARIABLES) Cvar_Get(variable.name, variable.value, variable.flags);
}

void SV_BotInitBotLib() {
    // Reads a variable that SV_BotInitCvars registers, so that must have run. The value is
    // clamped: -5 becomes 0 and 100000 becomes 65536. Slot 0 counts towards the size, so a value
    // of 2 leaves only number 1 to hand out. Calling this again discards all polygons.
    bots.polygons.assign(std::clamp(Cvar_GetIntegerValue("bot_maxdebugpolys"), 0, MAX_DEBUG_POLYS), {});
    bots.library = BotLibGetExports(BOTLIB_API_VERSION, Services());
}

// Does not test the pointer, so it may be called only once SV_BotInitBotLib has obtained a
// library.
const botlib_api_t& SV_BotLibrary() {
    return *bots.library;
}

int SV_BotLibSetup() {
    // Disabled bots count as success, and are tested first so that a server without bots prints no
    // error.
    if (!bots.enabled) return BOTLIB_ERR_NONE;
    if (!bots.library) {
        Com_Printf("^1Error: SV_BotLibSetup without SV_BotInitBotLib\n");
        return -1;
    }
    return bots.library->BotLibInitialize();
}

int SV_BotLibShutdown() {
    return bots.library ? bots.library->BotLibTeardown() : -1;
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
    // A client and its entity share one number, so the slot's position also selects the entity.
    client->gentity = &SV_GentityNum(clientNum);
    client->gentity->s.number = clientNum;
    // A bot goes straight into the world, without the connecting and primed states, as there is no
    // remote side to load the level.
    client->state = CS_ACTIVE;
    client->lastPacketTime = svs.time;
    // This type is what SV_IsBot tests, and it exempts the bot from the flood and userinfo limits
    // on client commands.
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
    // Set after the release so that the slot is free at once for SV_BotAllocateClient, which takes
    // only CS_FREE slots.
    client->state = CS_FREE;
    client->name[0] = '\0';
    // The entity outlives the bot, and the flag would otherwise mark the slot's next owner.
    if (client->gentity) client->gentity->r.svFlags &= ~SVF_BOT;
}

bool SV_BotGetServerCommand(int clientNum, std::span<char> buffer) {
    client_t* client = SV_FindClient(clientNum);
    if (!client) return false;

    client->lastPacketTime = svs.time;
    if (client->reliableAcknowledge == client->reliableSequence) return false;

    // Steps to the oldest unread command before reading it. With 7 acknowledged and 9 the newest,
    // successive calls take 8, then 9, then return false. The command counts as taken even if the
    // buffer is empty and nothing is copied.
    client->reliableAcknowledge = Math_WrapAdd(client->reliableAcknowledge, 1);
    const char* command = client->reliableCommands[client->reliableAcknowledge & RELIABLE_MASK];
    if (command[0] == '\0') return false;
    if (!buffer.empty()) Y_strncpyz(buffer, command);
    return true;
}

int SV_BotGetSnapshotEntity(int clientNum, int index) {
    client_t* client = SV_FindClient(clientNum);
    // Entries are valid only below num_entities; beyond it the array may hold null or old
    // pointers.
    if (!client || index < 0 || index >= SV_OutgoingFrame(*client).num_entities) return -1;
    return SV_OutgoingFrame(*client).ents[index]->number;
}

int SV_BotDebugPolygonCreate(int color, std::span<const vector3_t> points) {
    if (points.size() > MAX_DEBUG_POLY_POINTS) return NO_POLYGON;

    for (int number = NO_POLYGON + 1; number < std::ssize(bots.polygons); ++number) {
        // The lowest unused number is taken, so a deleted one is soon reused, and its holder must
        // not use it after the deletion.
        if (bots.polygons[number].inuse) continue;
        bots.polygons[number] = {true, color, {points.begin(), points.end()}};
        return number;
    }
    return NO_POLYGON;
}

void SV_BotDebugPolygonDelete(int number) {
    // Only the mark is cleared; the old points stay until the slot is filled again, but are not
    // drawn.
    if (number > NO_POLYGON && number < std::ssize(bots.polygons)) bots.polygons[number].inuse = false;
}

void SV_BotDrawDebugPolygons(drawPolygon_t drawPoly) {
    if (bots.polygons.empty()) return;
    if (bots.enabled && bots.library && Cvar_IsOn(Cvar_Get("bot_debug", "0", 0))) {
        // The area is set before the test hook runs, so that the hook works with the current
        // value. All this precedes the loop below, which therefore also draws what the hook adds.
        // Without bot_debug the hook is skipped, but existing polygons are still drawn.
        bots.library->BotLibSetVariable("bot_highlightarea", Cvar_Get("bot_highlightarea", "0", 0)->text);
        SV_BotLibTest();
    }

    for (const botDebugPoly_t& polygon : bots.polygons)
        if (polygon.inuse) drawPoly(polygon.color, polygon.points);
}
