/*
 * Keeps a movement state for each bot behind a handle, and does the work that the ways of travel
 * share: choosing the next reachability, feeling for obstacles, gaps and ledges, walking, steering
 * in the air and looking ahead on a route. Calls with a handle find the state first and do nothing
 * for a bad one; the helpers take the state itself. The mover checks rely on the table of model
 * kinds, which has to be filled from the map's entities beforehand. BotGetReachabilityToGoal makes
 * the choice of route, and both route predictors call it step by step. Commands go out through the
 * BotAction calls under the bot's client number.
 */
#include "botlib/ai/movement.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "abi/entity.h"
#include "abi/surface.h"
#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/move_state.h"
#include "botlib/ai/state_table.h"
#include "botlib/variables.h"

namespace {

constexpr int MASK_MOVER_FLOOR = CONTENTS_SOLID | CONTENTS_PLAYERCLIP;
// Bodies are added so that BotCheckBlocked notices players ahead; the floor mask passes through
// them.
constexpr int MASK_MOVER_BLOCK = CONTENTS_SOLID | CONTENTS_PLAYERCLIP | CONTENTS_BODY;
constexpr float FEELER_DEPTH = 3;  // below the feet, for what the bot stands on
constexpr int MAX_AREAS_ON_LINE = 10;
// Larger than any distance on the short lines that are compared with it.
constexpr float FAR_AWAY = 999999;
constexpr int MAX_ROUTE_STEPS = 20;
constexpr int MAX_LOOKAHEAD_STEPS = 100;
// From this many tries on, a reachability is skipped while its time still runs.
constexpr int MAX_AVOID_TRIES = 5;

// The variables are declared as a group, so a null `step` stands for all of them being absent.
struct {
    stateTable_t<bot_movestate_t> states = {"move"};
    std::array<moverKind_t, MAX_MOVER_MODELS> moverKinds = {};
    struct {
        botlib_variable_t* step;
        botlib_variable_t* maxBarrier;
        botlib_variable_t* gravity;
        botlib_variable_t* rocketLauncher;
        botlib_variable_t* bfg;
        botlib_variable_t* grapple;
        botlib_variable_t* missileType;
        botlib_variable_t* offhandGrapple;
        botlib_variable_t* grappleOn;
        botlib_variable_t* grappleOff;
    } variables = {};
} move;

bool IsNoEntity(int entity) {
    return entity == ENTITY_WORLD || entity == ENTITY_NONE;
}

// The area with reachabilities on the line whose entry point lies nearest to the start.
void NearestOnLine(vector3_t origin, vector3_t end, float& bestDistance, int& best, int& firstArea) {
    std::array<int32_t, MAX_AREAS_ON_LINE> areas;
    std::array<vector3_t, MAX_AREAS_ON_LINE> points;
    const int count = AAS_TraceAreas(origin, end, areas, points);
    // Kept even without reachabilities, as the last resort of BotNearestReachabilityArea.
    if (count > 0 && firstArea == 0) firstArea = areas[0];
    for (int i = 0; i < count; ++i) {
        if (AAS_AreaReachability(areas[i]) == 0) continue;
        const float distance = Vec3_Distance(points[i], origin);
        // The best distance carries over from line to line, and at equal distance the area found
        // earlier stays.
        if (distance >= bestDistance) continue;
        bestDistance = distance;
        best = areas[i];
    }
}

// A squared distance from the spot to the segment.
float SquaredDistanceToSegment(vector3_t spot, vector3_t start, vector3_t end) {
    // The foot lies on the endless line through both points, perhaps beyond the segment.
    const vector3_t foot = AAS_ProjectPointOnLine(spot, start, end);
    for (int i = 0; i < 3; ++i) {
        // Both orders are tested because the segment may run either way along an axis. One axis
        // outside is enough to put the foot beyond an end.
        const bool between = (foot[i] >= start[i] && foot[i] <= end[i]) || (foot[i] >= end[i] && foot[i] <= start[i]);
        if (between) continue;
        // For a segment from x 0 to 10 and a spot at (13, 4, 0) the foot is at x 13, and the
        // nearer end gives 9 + 16 = 25.
        return std::min(Vec3_LengthSquared(spot - start), Vec3_LengthSquared(spot - end));
    }
    return Vec3_LengthSquared(spot - foot);
}

// The listed ways leave the floor or carry the bot, so the straight line from start to end is not
// tested against the avoid spots. The mask takes off the flag bits first.
bool ChecksBetween(int travelType) {
    switch (travelType & TRAVELTYPE_MASK) {
    case TRAVELTYPE_WALKOFFLEDGE:
    case TRAVELTYPE_JUMP:
    case TRAVELTYPE_TELEPORT:
    case TRAVELTYPE_ELEVATOR:
    case TRAVELTYPE_ROCKETJUMP:
    case TRAVELTYPE_BFGJUMP:
    case TRAVELTYPE_GRAPPLEHOOK:
    case TRAVELTYPE_JUMPPAD:
    case TRAVELTYPE_FUNCBOB: return false;
    default: return true;
    }
}

bool SpotIsHit(vector3_t origin, const aas_reach_link_t& reach, const bot_avoidspot_t& spot, bool checkBetween) {
    const float radiusSquared = spot.radius * spot.radius;
    const float toStart = SquaredDistanceToSegment(spot.origin, origin, reach.start);
    if (radiusSquared > toStart) {
        // A bot that is already inside the radius must be able to leave: the way is hit only if it
        // comes nearer to the spot than the bot is now. With radius 100 and the bot 50 away, a way
        // straight off has its nearest point at the bot, 2500 against 2500, and passes; one that
        // comes within 30 has 900 and is hit.
        if (toStart < Vec3_LengthSquared(origin - spot.origin)) return true;
        if (!checkBetween && toStart < Vec3_LengthSquared(reach.start - spot.origin)) return true;
    }
    if (!checkBetween) return false;

    const float across = SquaredDistanceToSegment(spot.origin, reach.start, reach.end);
    // The same rule, with the start of the reachability in the bot's place.
    return radiusSquared > across && across < Vec3_LengthSquared(reach.start - spot.origin);
}

// With no entity to skip, the box of any who stands there blocks the trace.
world_trace_t TraceBody(vector3_t start, const bounds_t& box, vector3_t end, int passEntity, int mask) {
    return bot_services.traceWorld(start, box, end, passEntity, mask);
}

// Without an entity that carries the model the origin is zero, and the bounds are still the model's. The number comes
// from the area file, so they are asked for only when an entity carries it or the map's entities name it a mover.
bool MoverBounds(int model, vector3_t& origin, bounds_t& bounds) {
    const bool found = AAS_FindMoverOrigin(model, origin);
    bounds = found || BotMoverKind(model) != MOVERKIND_NONE ? bot_services.modelBounds(model, {}) : bounds_t{};
    // The outputs are set on failure too, since BotMoverCentre goes on with them; BotOnMover and
    // BotMoverIsDown give up.
    if (found) return true;

    BotPrint(BOTPRINT_MESSAGE, "no entity with model %d\n", model);
    origin = {};
    return false;
}

// Plays the move through the prediction before anything is commanded. A walk is tried for two
// frames; a jump gets its command for one frame and is followed until it lands, meets liquid or
// falls too hard. A jump is predicted standing, even when crouching is asked for as well.
bool CanPredictAhead(const bot_movestate_t& ms, vector3_t direction, float speed, int moveType) {
    constexpr float LIFT = 0.5f;
    constexpr float JUMP_COMMAND = 400;
    constexpr int JUMP_STOPS = MOVESTOP_ONGROUND | MOVESTOP_ANY_LIQUID | MOVESTOP_FALLDAMAGE;
    constexpr int WALK_STOPS = MOVESTOP_ANY_LIQUID | MOVESTOP_FALLDAMAGE;
    const bool jumps = moveType & MOVEDIR_JUMP;
    moveRequest_t request = {
        .passEntity = ms.entityNum,
        .origin = Vec3_Raised(ms.origin, LIFT),
        .presenceType =
            (moveType & (MOVEDIR_CROUCH | MOVEDIR_JUMP)) == MOVEDIR_CROUCH ? PRESENCETYPE_CROUCH : PRESENCETYPE_STAND,
        .onGround = true,
        .velocity = ms.velocity,
        .command = direction * speed,
        .commandFrames = jumps ? 1 : 2,
        .maxFrames = jumps ? PREDICTION_FRAMES : 2,
        .stopEvents = jumps ? JUMP_STOPS : WALK_STOPS,
    };
    if (jumps) request.command.z = JUMP_COMMAND;

    const std::optional<aas_move_prediction_t> path = AAS_PredictClientMotion(request);
    // A jump that used up its frames without a stop event has not come down in time, and where it
    // ends is unknown.
    if (!path || (jumps && path->frames >= PREDICTION_FRAMES && path->stopEvent == 0)) return false;
    if (path->stopEvent & MOVESTOP_ANY_HARM) return false;
    if (path->stopEvent & MOVESTOP_ONGROUND) {
        // The bot may slide on along its own speed or go on as directed, so neither way may have a
        // gap after the landing.
        const vector3_t heading = Vec3_Normalized(Vec3_Horizontal(path->velocity));
        if (BotGapDistance(path->endPosition, heading, ms.entityNum) > 0) return false;
        if (BotGapDistance(path->endPosition, direction, ms.entityNum) > 0) return false;
    }
    // Refuses a move that gets nowhere: at speed 400 and a think time of 0.1 the bot must end at
    // least 20 units away horizontally.
    return Vec3_Length(Vec3_Horizontal(path->endPosition - ms.origin)) >= 0.5f * ms.thinkTime * speed;
}

// Keeps pointers, so a value changed later is seen without another lookup. The pointers must not
// outlive the variables.
void DeclareVariables() {
    auto& v = move.variables;
    v.step = &BotLibVarDeclare("sv_step", "18");
    v.maxBarrier = &BotLibVarDeclare("sv_maxbarrier", "32");
    v.gravity = &BotLibVarDeclare("sv_gravity", "800");
    v.rocketLauncher = &BotLibVarDeclare("weapindex_rocketlauncher", "5");
    v.bfg = &BotLibVarDeclare("weapindex_bfg10k", "9");
    v.grapple = &BotLibVarDeclare("weapindex_grapple", "10");
    v.missileType = &BotLibVarDeclare("entitytypemissile", "3");
    v.offhandGrapple = &BotLibVarDeclare("offhandgrapple", "0");
    v.grappleOn = &BotLibVarDeclare("cmd_grappleon", "grappleon");
    v.grappleOff = &BotLibVarDeclare("cmd_grappleoff", "grappleoff");
}

}  // namespace

// Declares the variables on first use, so it works before BotSetupMove too. The grapple texts
// point into the variables and hold only until those change.
moveSettings_t BotMoveSettings() {
    if (!move.variables.step) DeclareVariables();
    const auto& v = move.variables;
    return {v.step->value,
            v.maxBarrier->value,
            v.gravity->value,
            Math_FloatToInt(v.rocketLauncher->value),
            Math_FloatToInt(v.bfg->value),
            Math_FloatToInt(v.grapple->value),
            Math_FloatToInt(v.missileType->value),
            v.offhandGrapple->value != 0,
            v.grappleOn->text.c_str(),
            v.grappleOff->text.c_str()};
}

bot_movestate_t* BotMoveStateFromHandle(int handle) {
    return move.states.Find(handle);
}

// The number may come from the area file, so one outside 0 to 255 is answered with no kind instead
// of being looked up past the table.
moverKind_t BotMoverKind(int model) {
    return model >= 0 && model < MAX_MOVER_MODELS ? move.moverKinds[model] : MOVERKIND_NONE;
}

void BotSetupMove() {
    DeclareVariables();
    BotClassifyMoverModels();
}

// The variables go with all others after this.
void BotShutdownMove() {
    move.states.DestroyAll();
    // With the pointers cleared, BotMoveSettings declares the variables again instead of reading
    // ones that are gone.
    move.variables = {};
}

void BotClassifyMoverModels() {
    constexpr std::pair<const char*, moverKind_t> KINDS[] = {{"func_bobbing", MOVERKIND_BOBBING},
                                                             {"func_plat", MOVERKIND_PLAT},
                                                             {"func_door", MOVERKIND_DOOR},
                                                             {"func_static", MOVERKIND_STATIC}};
    // No kind from an earlier map may stay behind.
    move.moverKinds = {};
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* className = AAS_BSPEntityKeyValue(entity, "classname");
        const char* modelName = AAS_BSPEntityKeyValue(entity, "model");
        if (!className || !modelName) continue;

        // The first character is not part of the number: "*12" gives 12. An empty name is caught
        // before, since the step over that character would pass its end.
        const int model = modelName[0] == '\0' ? 0 : Str_ToInt(modelName + 1);
        if (model < 0 || model >= MAX_MOVER_MODELS) {
            BotPrint(BOTPRINT_MESSAGE, "entity %s model number out of range\n", className);
            continue;
        }
        for (const auto& [name, kind] : KINDS) {
            // When several of these entities share a model, the last one in the map decides.
            if (Str_CaseCompare(className, name) == 0) move.moverKinds[model] = kind;
        }
    }
}

int BotCreateMoveState() {
    return move.states.Create();
}

void BotDestroyMoveState(int handle) {
    move.states.Destroy(handle);
}

// Avoid spots and the avoided reachability go as well; the handle stays good.
void BotClearMoveState(int handle) {
    if (bot_movestate_t* ms = move.states.Find(handle)) *ms = {};
}

// Takes over the body of this frame. The areas, reachabilities and avoid spots that the movement
// remembers are left as they are.
void BotUpdateMoveState(int handle, const bot_initmove_t& body) {
    bot_movestate_t* ms = move.states.Find(handle);
    if (!ms) return;

    ms->origin = body.origin;
    ms->velocity = body.velocity;
    ms->viewOffset = body.viewOffset;
    ms->entityNum = body.entityNum;
    ms->client = body.client;
    ms->thinkTime = body.thinkTime;
    ms->presenceType = body.presenceType;
    ms->viewAngles = body.viewAngles;
    // Only the bits of MSF_FROM_MODULE are the module's to set; a plain assignment would wipe out
    // what the movement noted in the others.
    ms->moveFlags = (ms->moveFlags & ~MSF_FROM_MODULE) | (body.flags & MSF_FROM_MODULE);
}

void BotClearAvoidReach(int handle) {
    if (bot_movestate_t* ms = move.states.Find(handle)) ms->avoidReach = {};
}

// With its time at 0 the reachability may be chosen again at once. An entry whose time is 0
// already is left alone, so further calls do not lower the count again.
void BotExpireAvoidReach(int handle) {
    bot_movestate_t* ms = move.states.Find(handle);
    if (!ms || !(ms->avoidReach.time > 0)) return;
    ms->avoidReach.time = 0;
    ms->avoidReach.tries = std::max(ms->avoidReach.tries - 1, 0);
}

// Spots gather until AVOIDSPOT_FORGET_ALL or until the state is cleared. When 32 are held, a
// further one is dropped without a message.
void BotAddAvoidSpot(int handle, vector3_t origin, float radius, int type) {
    bot_movestate_t* ms = move.states.Find(handle);
    if (!ms) return;

    if (type == AVOIDSPOT_FORGET_ALL) {
        // The old entries may stay in the array, because Spots() reads no further than the count.
        ms->numAvoidSpots = 0;
    } else if (ms->numAvoidSpots < MAX_AVOIDSPOTS) {
        ms->avoidSpots[ms->numAvoidSpots++] = {origin, radius, type};
    }
}

int BotNearestReachabilityArea(vector3_t origin) {
    constexpr float OFFSETS[] = {8, 0, -8};
    constexpr float LEVELS[] = {12, 0, -12};
    constexpr float LOOK_UP = 4;

    const int own = AAS_PointAreaNum(origin);
    if (own != 0 && AAS_AreaReachability(own) != 0) return own;

    std::array<int32_t, MAX_AREAS_ON_LINE> above;
    // A point sunk slightly into the floor can lie outside the usable area just above it, which
    // this short line finds.
    const int count = AAS_TraceAreas(origin, Vec3_Raised(origin, LOOK_UP), above);
    for (int i = 0; i < count; ++i) {
        if (AAS_AreaReachability(above[i]) != 0) return above[i];
    }

    float bestDistance = FAR_AWAY;
    int best = 0;
    int firstArea = own;
    for (const float z : LEVELS) {
        for (const float x : OFFSETS) {
            for (const float y : OFFSETS)
                NearestOnLine(origin, origin + vector3_t{x, y, z}, bestDistance, best, firstArea);
        }
        // The first level with a result ends the search, so an area found at height 12 wins over a
        // nearer one at 0 or -12.
        if (best != 0) return best;
    }
    // Nothing with reachabilities is near: the point's own area, or else the first one that a line
    // crossed.
    return firstArea;
}

// The area from which a route can begin, even when the bot stands on an entity and not on the
// world.
int BotFindStartArea(vector3_t origin, int entity) {
    constexpr float DEEP_FALL = 800;
    const world_trace_t below =
        TraceBody(origin, CROUCH_BOX, Vec3_Raised(origin, -FEELER_DEPTH), entity, MASK_MOVER_FLOOR);
    // Stuck, in the air or on the world: the place itself decides.
    if (below.startSolid || below.fraction >= 1 || IsNoEntity(below.entity)) return BotNearestReachabilityArea(origin);

    const int model = AAS_EntityModelNum(below.entity);
    const moverKind_t kind = BotMoverKind(model);
    if (kind == MOVERKIND_PLAT || kind == MOVERKIND_BOBBING) {
        // A bot on a moving platform is carried, so the area to which the mover's first
        // reachability leads is taken instead of the one around it.
        if (const int reach = AAS_NextMoverReachability(0, model)) return AAS_GetReachability(reach).area;
    }
    if (AAS_IsSwimming(origin)) return BotNearestReachabilityArea(origin);

    const int area = BotNearestReachabilityArea(origin);
    if (area != 0 && AAS_AreaReachability(area) != 0) return area;

    // On some other entity with nothing usable near: look for the floor below and search around
    // the place where the fall ends. From a start in solid that end is of no use, hence the origin
    // again.
    const aas_box_trace_t fall =
        AAS_TraceBoundingBox(origin, Vec3_Raised(origin, -DEEP_FALL), PRESENCETYPE_CROUCH, entity);
    return BotNearestReachabilityArea(fall.startSolid ? origin : fall.endPosition);
}

int BotOnTopOfEntity(const bot_movestate_t& ms) {
    const world_trace_t below = TraceBody(ms.origin, AAS_PresenceTypeBoundingBox(ms.presenceType),
                                          Vec3_Raised(ms.origin, -FEELER_DEPTH), ms.entityNum, MASK_MOVER_FLOOR);
    // Tested first, since a trace that begins inside something tells nothing about what lies
    // below.
    return below.startSolid || IsNoEntity(below.entity) ? -1 : below.entity;
}

// First the bot must be over the mover's bounds, which spares most of the traces. Then a small box
// swept from 24 units above to 48 below must meet an entity with that very model, so another thing
// lying on the mover does not pass for it.
bool BotOnMover(vector3_t origin, int entity, const aas_reach_link_t& reach) {
    constexpr float MARGIN = 16;
    constexpr bounds_t FEET = {{-16, -16, -8}, {16, 16, 8}};
    constexpr float ABOVE = 24;
    constexpr float BELOW = 48;
    const int model = BotReachModel(reach);
    vector3_t moverOrigin;
    bounds_t bounds;
    if (!MoverBounds(model, moverOrigin, bounds)) return false;

    const vector3_t mins = moverOrigin + bounds.mins;
    const vector3_t maxs = moverOrigin + bounds.maxs;
    // The margin lets a bot count whose middle is a little past the edge.
    if (origin.x < mins.x - MARGIN || origin.x > maxs.x + MARGIN || origin.y < mins.y - MARGIN ||
        origin.y > maxs.y + MARGIN)
        return false;

    const world_trace_t trace =
        TraceBody(Vec3_Raised(origin, ABOVE), FEET, Vec3_Raised(origin, -BELOW), entity, MASK_MOVER_FLOOR);
    if (trace.startSolid || trace.allSolid) return false;
    // The world is no mover, and its number may lie beyond the entities that the module declared.
    return !IsNoEntity(trace.entity) && AAS_EntityModelNum(trace.entity) == model;
}

// Down means that the mover's top is below the start of the reachability: with the start at 100, a
// top at 96 is down and one at 106 is not. A mover without an entity does not count as down.
bool BotMoverIsDown(const aas_reach_link_t& reach) {
    vector3_t origin;
    bounds_t bounds;
    if (!MoverBounds(BotReachModel(reach), origin, bounds)) return false;
    return reach.start.z > origin.z + bounds.maxs.z;
}

// The height is that of the reachability's start and not the mover's, so the point does not rise
// and sink with it.
vector3_t BotMoverCentre(const aas_reach_link_t& reach) {
    vector3_t origin;
    bounds_t bounds;
    MoverBounds(BotReachModel(reach), origin, bounds);
    vector3_t centre = origin + Vec3_Midpoint(bounds.mins, bounds.maxs);
    centre.z = reach.start.z;
    return centre;
}

// Goes by the entity type and the weapon number, both from library variables, so these must agree
// with the numbers of the game.
bool BotGrappleHookOut() {
    const moveSettings_t settings = BotMoveSettings();
    for (int number = AAS_NextValidEntity(0); number != 0; number = AAS_NextValidEntity(number)) {
        if (AAS_EntityType(number) != settings.missileType) continue;
        if (AAS_EntityInfo(number).details.weapon == settings.grapple) return true;
    }
    return false;
}

// Leaves the hook alone while the current reachability needs it. Clearing the flag and the time
// afterwards makes sure that the release is commanded once and not in each frame.
void BotResetGrapple(bot_movestate_t& ms) {
    if (BotCurrentReach(ms).Type() == TRAVELTYPE_GRAPPLEHOOK) return;
    if (!(ms.moveFlags & MSF_GRAPPLEACTIVE) && ms.grappleVisibleTime == 0) return;

    const moveSettings_t settings = BotMoveSettings();
    if (settings.offhandGrapple) BotActionCommand(ms.client, settings.grappleOff);
    ms.grappleVisibleTime = 0;
    ms.moveFlags &= ~MSF_GRAPPLEACTIVE;
}

// Chosen at second 10 for 6 seconds and again at 12, a reachability has two tries and runs until
// 18. Chosen next at 20, it starts over with one. Another reachability gets the entry only after
// the time has run out; until then its choice is not noted.
void BotAddToAvoidReach(bot_movestate_t& ms, int reachNum, float seconds) {
    const float now = AAS_WorldTime();
    avoidReach_t& avoid = ms.avoidReach;
    if (avoid.number == reachNum) {
        avoid.tries = avoid.time > now ? avoid.tries + 1 : 1;
        avoid.time = now + seconds;
    } else if (avoid.time < now) {
        avoid = {reachNum, now + seconds, 1};
    }
}

// AVOIDSPOT_ALWAYS outranks the other types and ends the search. Among the others the last spot
// that is hit decides, and 0 means a free way.
int BotAvoidSpotType(vector3_t origin, const aas_reach_link_t& reach, std::span<const bot_avoidspot_t> spots) {
    const bool checkBetween = ChecksBetween(reach.travelType);
    int type = 0;
    for (const bot_avoidspot_t& spot : spots) {
        if (!SpotIsHit(origin, reach, spot, checkBetween)) continue;
        if (spot.type == AVOIDSPOT_ALWAYS) return AVOIDSPOT_ALWAYS;
        type = spot.type;
    }
    return type;
}

// Picks the reachability with the shortest total time, its own travel time plus that from its end
// to the goal, among those that pass every test below.
int BotGetReachabilityToGoal(const reachRequest_t& request, int* resultFlags) {
    if (!AAS_IsArea(request.area) || !AAS_IsArea(request.goal.goalArea)) return 0;

    int travelFlags = request.travelFlags;
    // When the bot or the goal is already in such an area, the ban has to be lifted, or no route
    // could leave or reach it.
    if (AAS_AreaIsNoEntry(request.area) || AAS_AreaIsNoEntry(request.goal.goalArea)) travelFlags |= TRAVELFLAG_NOENTRY;

    const float now = AAS_WorldTime();
    int best = 0;
    int bestTime = 0;
    for (int number = AAS_NextAreaReachability(request.area, 0); number != 0;
         number = AAS_NextAreaReachability(request.area, number)) {
        const avoidReach_t& avoid = request.avoid;
        // All three must hold: the same reachability, time still running, and too many tries.
        if (number == avoid.number && avoid.time >= now && avoid.tries >= MAX_AVOID_TRIES) continue;

        const aas_reach_link_t reach = AAS_GetReachability(number);
        // While the goal stays the same the bot does not turn back into the area it came from,
        // which would let it swing between two areas.
        if (request.lastGoalArea == request.goal.goalArea && reach.area == request.lastArea) continue;
        // Neither the way of travel nor the area behind it may need a flag that was not granted.
        if ((AAS_TravelTypeFlags(reach.travelType) & ~travelFlags) || (AAS_AreaTravelFlags(reach.area) & ~travelFlags))
            continue;

        const int time = AAS_GoalAreaTravelTime(reach.area, reach.end, request.goal.goalArea, travelFlags);
        if (time == 0) continue;
        // Tested after the route, so that the refusal is reported only for a reachability that
        // does lead to the goal.
        if (BotAvoidSpotType(request.origin, reach, request.spots) != 0) {
            if (resultFlags) *resultFlags |= MRF_AVOIDSPOTBLOCKED;
            continue;
        }
        // The first candidate always goes in, and later ones must be strictly faster. With 120 +
        // 30 = 150 held, one of 100 + 60 = 160 is passed over although its remaining route is
        // shorter.
        if (best != 0 && time + reach.travelTime >= bestTime) continue;
        best = number;
        bestTime = time + reach.travelTime;
    }
    return best;
}

// An unknown type gets a message and still a limit, so that the bot does not stay with it forever.
float BotReachabilityTimeout(const aas_reach_link_t& reach) {
    switch (reach.Type()) {
    case TRAVELTYPE_WALK:
    case TRAVELTYPE_CROUCH:
    case TRAVELTYPE_BARRIERJUMP:
    case TRAVELTYPE_JUMP:
    case TRAVELTYPE_WALKOFFLEDGE:
    case TRAVELTYPE_SWIM:
    case TRAVELTYPE_WATERJUMP:
    case TRAVELTYPE_TELEPORT: return 5;
    case TRAVELTYPE_LADDER:
    case TRAVELTYPE_ROCKETJUMP:
    case TRAVELTYPE_BFGJUMP: return 6;
    case TRAVELTYPE_ELEVATOR:
    case TRAVELTYPE_JUMPPAD:
    case TRAVELTYPE_FUNCBOB: return 10;
    case TRAVELTYPE_GRAPPLEHOOK: return 8;
    default: BotPrint(BOTPRINT_ERROR, "travel type %d not implemented yet\n", reach.travelType); return 8;
    }
}

void BotCheckBlocked(const bot_movestate_t& ms, vector3_t direction, bool checkBelow, bot_moveresult_t& result) {
    constexpr float HEADROOM = 10;
    constexpr float STEEP = 0.7f;
    constexpr float FEELER_LENGTH = 3;
    bounds_t box = AAS_PresenceTypeBoundingBox(ms.presenceType);
    // For a mostly level move the bottom of the box is raised by a step, so that stairs the bot
    // can climb do not count as obstacles, and the top is lowered. A steep move uses the whole
    // box.
    if (std::fabs(direction.z) < STEEP) {
        box.mins.z += BotMoveSettings().step;
        box.maxs.z -= HEADROOM;
    }
    const world_trace_t ahead =
        TraceBody(ms.origin, box, Vec3_MA(ms.origin, FEELER_LENGTH, direction), ms.entityNum, MASK_MOVER_BLOCK);
    // Only entities are reported; a wall of the world leaves the result unmarked.
    if (!ahead.startSolid && !IsNoEntity(ahead.entity)) {
        result.blocked = 1;
        result.blockEntity = ahead.entity;
        return;
    }
    // What is underfoot matters only where the area offers no way onward.
    if (!checkBelow || AAS_AreaReachability(ms.areaNum) != 0) return;

    const world_trace_t below = TraceBody(ms.origin, AAS_PresenceTypeBoundingBox(ms.presenceType),
                                          Vec3_Raised(ms.origin, -FEELER_DEPTH), ms.entityNum, MASK_MOVER_FLOOR);
    if (below.startSolid || IsNoEntity(below.entity)) return;
    result.flags |= MRF_ONOBSTACLE;
    result.blocked = 1;
    result.blockEntity = below.entity;
}

float BotGapDistance(vector3_t origin, vector3_t direction, int entity) {
    constexpr float FLOOR_SEARCH = 60;
    constexpr float PROBE_HEIGHT = 24;
    constexpr float PROBE_STEP = 8;
    constexpr float PROBE_REACH = 96;
    constexpr float GAP_MARGIN = 8;
    constexpr float WATER_DEPTH = 20;
    const moveSettings_t settings = BotMoveSettings();
    const aas_box_trace_t floor =
        AAS_TraceBoundingBox(origin, Vec3_Raised(origin, -FLOOR_SEARCH), PRESENCETYPE_CROUCH, entity);
    // No floor within 60 units. Any positive result means a gap to the callers in this file.
    if (floor.fraction >= 1) return 1;

    float floorZ = floor.endPosition.z + 1;
    // Twelve probes, 8 units apart. Each starts from the floor found by the one before, so slopes
    // and stairs are followed and only a sudden drop counts.
    for (int step = 1; step * PROBE_STEP <= PROBE_REACH; ++step) {
        const float distance = static_cast<float>(step) * PROBE_STEP;
        vector3_t start = Vec3_MA(origin, distance, direction);
        start.z = floorZ + PROBE_HEIGHT;
        // With the default sv_maxbarrier of 32 the probe runs from 24 units above the last floor
        // to 56 below it.
        const vector3_t end = Vec3_Raised(start, -(2 * PROBE_HEIGHT + settings.maxBarrier));
        const aas_box_trace_t probe = AAS_TraceBoundingBox(start, end, PRESENCETYPE_CROUCH, entity);
        // The probe began inside a wall or a high step: no gap there, and the last floor height
        // stays in use.
        if (probe.startSolid) continue;

        // With a step of 18 and the floor at 100 the limit is 74: a probe that ends at 73 has
        // found a gap, and one at 75 gives the new floor.
        if (probe.endPosition.z < floorZ - GAP_MARGIN - settings.step) {
            // A drop into water is no gap to be avoided.
            if (AAS_WorldPointContents(Vec3_Raised(probe.endPosition, -WATER_DEPTH)) & CONTENTS_WATER) return 0;
            return distance;
        }
        floorZ = probe.endPosition.z;
    }
    return 0;
}

// Feels for the ledge with three sweeps of the standing box: up as far as a barrier may reach,
// forward by half of what the bot covers in a think time, and down again. Commands are given only
// when all three agree.
bool BotCheckBarrierJump(bot_movestate_t& ms, vector3_t direction, float speed) {
    const moveSettings_t settings = BotMoveSettings();
    const aas_box_trace_t up =
        AAS_TraceBoundingBox(ms.origin, Vec3_Raised(ms.origin, settings.maxBarrier), PRESENCETYPE_STAND, ms.entityNum);
    // With less headroom than a step the jump would gain nothing over walking.
    if (up.startSolid || up.endPosition.z - ms.origin.z < settings.step) return false;

    const vector3_t heading = Vec3_Normalized(Vec3_Horizontal(direction));
    vector3_t over = Vec3_MA(ms.origin, 0.5f * ms.thinkTime * speed, heading);
    over.z = up.endPosition.z;
    const aas_box_trace_t across = AAS_TraceBoundingBox(up.endPosition, over, PRESENCETYPE_STAND, ms.entityNum);
    if (across.startSolid) return false;

    vector3_t down = across.endPosition;
    down.z = ms.origin.z;
    const aas_box_trace_t land = AAS_TraceBoundingBox(across.endPosition, down, PRESENCETYPE_STAND, ms.entityNum);
    // A full fall means that there is no ledge, and a landing less than a step higher can simply
    // be walked.
    if (land.startSolid || land.fraction >= 1 || land.endPosition.z - ms.origin.z < settings.step) return false;

    BotActionJump(ms.client);
    BotActionMove(ms.client, heading, speed);
    // Tells BotWalkInDirection in later frames that it may steer during this jump.
    ms.moveFlags |= MSF_BARRIERJUMP;
    return true;
}

// True means that the move was commanded or that the bot is still in the air. False means that no
// command was given and the caller needs another direction.
bool BotWalkInDirection(bot_movestate_t& ms, vector3_t direction, float speed, int moveType) {
    constexpr float STILL_RISING = 50;
    if (AAS_OnWalkableGround(ms.origin, ms.presenceType, ms.entityNum)) {
        ms.moveFlags |= MSF_ONGROUND;
    } else if (!(ms.moveFlags & MSF_ONGROUND)) {
        // Off the ground the bot steers only during a barrier jump, and only once the rise has
        // slowed below 50 units a second, near the top, where it can move over the ledge.
        if ((ms.moveFlags & MSF_BARRIERJUMP) && ms.velocity.z < STILL_RISING)
            BotActionMove(ms.client, direction, speed);
        return true;
    }

    // Comes before the prediction, which moves straight ahead and knows nothing of climbing the
    // ledge.
    if (BotCheckBarrierJump(ms, direction, speed)) return true;
    ms.moveFlags &= ~MSF_BARRIERJUMP;

    const vector3_t heading = Vec3_Normalized(Vec3_Horizontal(direction));
    // A gap ahead turns a walk into a jump, which the prediction then has to approve like one that
    // was asked for.
    if (!(moveType & MOVEDIR_JUMP) && BotGapDistance(ms.origin, heading, ms.entityNum) > 0) moveType |= MOVEDIR_JUMP;
    if (!CanPredictAhead(ms, heading, speed, moveType)) return false;

    if (moveType & MOVEDIR_JUMP) BotActionJump(ms.client);
    if (moveType & MOVEDIR_CROUCH) BotActionCrouch(ms.client);
    BotActionMove(ms.client, heading, speed);
    return true;
}

// In water the direction keeps its vertical part and nothing is predicted; on land the move is
// flattened and tested.
bool BotMoveAlongDirection(int handle, vector3_t direction, float speed, int moveType) {
    bot_movestate_t* ms = move.states.Find(handle);
    if (!ms) return false;

    if (AAS_IsSwimming(ms->origin)) {
        BotActionMove(ms->client, Vec3_Normalized(direction), speed);
        return true;
    }
    return BotWalkInDirection(*ms, direction, speed, moveType);
}

// Follows the fall in steps of 0.1 seconds, for 5 seconds at most, until it passes the target's
// height, and steers by how far it would miss there.
bool BotAirControl(vector3_t origin, vector3_t velocity, vector3_t target, vector3_t& direction, float& speed) {
    constexpr int STEPS = 50;
    constexpr float STEP_TIME = 0.1f;
    constexpr float MAX_CORRECTION = 32;
    constexpr float SPEED_PER_UNIT = 13;
    vector3_t displacement = velocity * STEP_TIME;
    vector3_t position = origin;
    for (int step = 0; step < STEPS; ++step) {
        // The displacement is that of one step, hence the time twice: gravity 800 adds 8 units of
        // fall to each.
        displacement.z -= BotMoveSettings().gravity * STEP_TIME * STEP_TIME;
        const vector3_t start = position;
        position = position + displacement;
        if (displacement.z < 0 && position.z < target.z) {
            // The part of this step down to the target's height: from 4 units above it, a fall of
            // 16 gives 0.25.
            const float share = (target.z - start.z) / displacement.z;
            // The miss sets the speed: 10 units give 130, and from 32 units on it stays at 416.
            speed =
                std::min(Vec3_NormalizeTo(target - Vec3_MA(start, share, displacement), direction), MAX_CORRECTION) *
                SPEED_PER_UNIT;
            return true;
        }
    }
    // The flight did not come down past the target's height in time, so there is nothing to steer
    // by.
    direction = {};
    speed = BOT_FULL_SPEED;
    return false;
}

aas_reach_link_t BotCurrentReach(const bot_movestate_t& ms) {
    return ms.lastReachNum != 0 ? AAS_GetReachability(ms.lastReachNum) : aas_reach_link_t{};
}

// Follows the route from the bot for the given distance and puts the target where that runs out,
// or at the goal if the route is shorter. On false the target is left alone.
bool BotLookAheadTarget(int handle, const bot_goal_t* goal, int travelFlags, float distance, vector3_t& target) {
    const bot_movestate_t* ms = move.states.Find(handle);
    if (!ms || !goal || ms->lastReachNum == 0) return false;

    vector3_t point = ms->origin;
    // Walks the segment to `end`; true when the distance ran out on it.
    const auto walk = [&](vector3_t end) {
        const float length = Vec3_Distance(point, end);
        if (length >= distance) {
            target = Vec3_MA(point, distance, Vec3_Normalized(end - point));
            return true;
        }
        // Both belong to the enclosing call, so each walk goes on where the last one ended: with
        // 300 left, a segment of 120 leaves 180.
        distance -= length;
        point = end;
        return false;
    };

    int leaving = ms->lastAreaNum;
    int number = ms->lastReachNum;
    for (int step = 0; number != 0 && step < MAX_LOOKAHEAD_STEPS; ++step) {
        const aas_reach_link_t reach = AAS_GetReachability(number);
        if (walk(reach.start)) return true;
        const int type = reach.Type();
        // Past these there is no line to look along, so the target waits at the start.
        if (type == TRAVELTYPE_TELEPORT || type == TRAVELTYPE_ROCKETJUMP || type == TRAVELTYPE_BFGJUMP) {
            target = reach.start;
            return true;
        }
        if (reach.NamesGeometry() && walk(reach.end)) return true;
        // When NamesGeometry() is false the stretch was not walked and costs no distance, yet the
        // route still goes on from its end.
        point = reach.end;

        if (reach.area == goal->goalArea) {
            if (!walk(goal->goalOrigin)) target = goal->goalOrigin;
            return true;
        }
        // The area just left goes along to keep the route from doubling back. The empty spots mean
        // that avoid spots do not bend this preview.
        number = BotGetReachabilityToGoal(
            {reach.end, reach.area, ms->lastGoalAreaNum, leaving, ms->avoidReach, *goal, travelFlags, {}}, nullptr);
        leaving = reach.area;
    }
    return false;
}

// Follows the route towards the goal, 20 reachabilities at most, and gives the first of their
// starts and ends that has a free line to the goal.
bool BotPredictVisibleRoutePoint(vector3_t origin, int area, const bot_goal_t* goal, int travelFlags,
                                 vector3_t& target) {
    if (!goal || goal->goalArea == 0) return false;

    // No particular bot is asked about, so nothing is avoided.
    const avoidReach_t noAvoid;
    const auto visible = [goal](vector3_t point) {
        // The trace skips the goal's own entity, which would otherwise block it at once.
        return bot_services.traceWorld(goal->goalOrigin, {}, point, goal->entityNumber, MASK_MOVER_FLOOR).fraction >= 1;
    };
    int lastArea = area;
    for (int step = 0; step < MAX_ROUTE_STEPS; ++step) {
        if (area == 0 || area == goal->goalArea) return false;
        const int number = BotGetReachabilityToGoal(
            {origin, area, goal->goalArea, lastArea, noAvoid, *goal, travelFlags, {}}, nullptr);
        if (number == 0) return false;

        const aas_reach_link_t reach = AAS_GetReachability(number);
        for (const vector3_t point : {reach.start, reach.end}) {
            if (!visible(point)) continue;
            target = point;
            return true;
        }
        // The route enters the goal's area without a free line before it, so the point of entry is
        // the answer.
        if (reach.area == goal->goalArea) {
            target = reach.end;
            return true;
        }
        // Must be noted before the area is replaced, for the next choice refuses to lead back
        // there.
        lastArea = area;
        area = reach.area;
        origin = reach.end;
    }
    return false;
}
