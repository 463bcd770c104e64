// Sweeps, contents and visibility in the map together with its linked entities.
#include <array>

#include "base/geometry.h"
#include "collision/collision.h"
#include "server/game.h"
#include "server/state.h"
#include "server/world.h"

namespace {

// Widens the search on each side, on top of the margin that linked bounds already have.
constexpr float SWEEP_MARGIN = 1;
// Replaces ENTITY_NONE as an owner, so that two entities without an owner do not count as having
// the same one.
constexpr int NO_OWNER = -1;

using entityList_t = std::array<int32_t, MAX_GAME_ENTITIES>;

// Boxes and capsules stay upright.
vector3_t ClipAngles(const entityShared_t& body) {
    return body.bmodel ? body.currentAngles : vector3_t{};
}

trace_t SweepAgainst(const sweepClip_t& sweep, const sharedEntity_t& entity) {
    return CM_TransformedBoxTrace(sweep.start, sweep.end, sweep.box, SV_EntityClipHandle(entity), sweep.contentMask,
                                  entity.r.currentOrigin, ClipAngles(entity.r), sweep.capsule);
}

// The box around the whole sweep. A move from x 0 to 100 with a box from -15 to 15 gives -16 to
// 116.
bounds_t WholeMove(const sweepClip_t& sweep) {
    bounds_t way = {sweep.start, sweep.start};
    Bounds_AddPoint(sweep.end, way);
    return Bounds_Widened({way.mins + sweep.box.mins, way.maxs + sweep.box.maxs}, SWEEP_MARGIN);
}

bool IsLocated(int entityNum) {
    return entityNum >= 0 && entityNum < sv.numEntities;
}

// Whom a sweep goes through.
struct pass_t {
    int entity;
    int owner;

    // Entities without an owner hold ENTITY_NONE in ownerNum, so a pass entity of ENTITY_NONE has
    // to be ruled out first, or they would all count as owned by it.
    bool Covers(int number, const entityShared_t& body) const {
        return entity != ENTITY_NONE && (number == entity || body.ownerNum == entity || body.ownerNum == owner);
    }
};

pass_t MakePass(int entityNum) {
    if (entityNum < 0 || entityNum >= ENTITY_NONE) return {ENTITY_NONE, NO_OWNER};
    const int owner = IsLocated(entityNum) ? SV_GentityNum(entityNum).r.ownerNum : ENTITY_NONE;
    return {entityNum, owner == ENTITY_NONE ? NO_OWNER : owner};
}

// Starting inside an entity is reported, but names the entity only when that also stops the sweep.
void Merge(trace_t& nearest, const trace_t& other, int entityNum) {
    if (other.allsolid)
        nearest.allsolid = true;
    else if (other.startsolid)
        nearest.startsolid = true;
    // On a tie the earlier hit stays, so the map wins over an entity at the same distance.
    if (!(other.fraction < nearest.fraction)) return;

    // The copy below replaces the whole trace, and an earlier start in something solid must
    // outlast it.
    const int32_t startedSolid = nearest.startsolid;
    nearest = other;
    nearest.entityNum = entityNum;
    nearest.startsolid |= startedSolid;
}

void SV_ClipSweepToEntities(const sweepClip_t& sweep, pass_t pass, trace_t& nearest) {
    entityList_t near;
    const int count = SV_AreaEntities(WholeMove(sweep), near);
    // Ends early once the sweep is solid throughout. The list has room for each entity, as one is
    // linked in a single sector at a time.
    for (int i = 0; i < count && !nearest.allsolid; ++i) {
        const sharedEntity_t& entity = SV_GentityNum(near[i]);
        if (pass.Covers(near[i], entity.r) || !(entity.r.contents & sweep.contentMask)) continue;
        Merge(nearest, SweepAgainst(sweep, entity), near[i]);
    }
}

bool LeafMaySee(int from, int to) {
    return CM_RowSeesCluster(CM_ClusterPVS(CM_LeafCluster(from)), CM_LeafCluster(to));
}

}  // namespace

clipHandle_t SV_EntityClipHandle(const sharedEntity_t& entity) {
    if (entity.r.bmodel) return CM_InlineModel(entity.s.modelindex);
    return CM_TempBoxModel({entity.r.mins, entity.r.maxs}, entity.r.svFlags & SVF_CAPSULE);
}

trace_t SV_Trace(const sweepClip_t& sweep, int passEntityNum) {
    trace_t trace =
        CM_BoxTrace(sweep.start, sweep.end, sweep.box, WORLD_MODEL_HANDLE, sweep.contentMask, sweep.capsule);
    trace.entityNum = trace.fraction != 1 ? ENTITY_WORLD : ENTITY_NONE;
    // A sweep that the map stops at its very start can't be cut any shorter, so the entities are
    // skipped.
    if (trace.fraction != 0) SV_ClipSweepToEntities(sweep, MakePass(passEntityNum), trace);
    return trace;
}

trace_t SV_TraceAgainstEntity(const sweepClip_t& sweep, int entityNum) {
    if (!IsLocated(entityNum) || !(SV_GentityNum(entityNum).r.contents & sweep.contentMask)) return {.fraction = 1};

    trace_t trace = SweepAgainst(sweep, SV_GentityNum(entityNum));
    if (trace.fraction < 1) trace.entityNum = entityNum;
    return trace;
}

int32_t SV_PointContents(vector3_t point, int passEntityNum) {
    int32_t contents = CM_PointContents(point, WORLD_MODEL_HANDLE);

    entityList_t near;
    // The box has no size, but linked bounds reach a unit beyond their entities. This yields
    // candidates only, and the test against each model decides.
    for (const int32_t number : std::span{near}.first(SV_AreaEntities({point, point}, near))) {
        if (number == passEntityNum) continue;
        const sharedEntity_t& entity = SV_GentityNum(number);
        contents |= CM_TransformedPointContents(point, SV_EntityClipHandle(entity), entity.r.currentOrigin,
                                                ClipAngles(entity.r));
    }
    return contents;
}

bool SV_InPVS(vector3_t from, vector3_t to) {
    const int fromLeaf = CM_PointLeafnum(from);
    const int toLeaf = CM_PointLeafnum(to);
    // Clusters decide what the map's geometry lets through, areas what the doors do, and both have
    // to agree.
    return LeafMaySee(fromLeaf, toLeaf) && CM_AreasConnected(CM_LeafArea(fromLeaf), CM_LeafArea(toLeaf));
}

bool SV_InPVSIgnorePortals(vector3_t from, vector3_t to) {
    return LeafMaySee(CM_PointLeafnum(from), CM_PointLeafnum(to));
}
