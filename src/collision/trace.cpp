// Sweeps and position tests through the tree and against brushes.
#include <array>

#include "collision/patch.h"
#include "collision/sweep.h"
#include "common/cvar.h"

namespace {

constexpr float NODE_SLACK = 1;
constexpr size_t MAX_POSITION_LEAFS = 1024;

// A box is taken to reach this far across a slanted node. Its true reach would skip brushes that lack bevels and so
// stop it from farther away, and runs depend on those stops.
constexpr float SLANTED_NODE_EXTENT = 2048;

// True the first time that the running query meets something that can stop it.
bool NeedsTest(auto& obstacle, const traceSweep_t& sweep) {
    if (obstacle.checkCount == cm.checkCount) return false;
    obstacle.checkCount = cm.checkCount;
    return (obstacle.contents & sweep.contents) != 0;
}

void SweepBrush(traceSweep_t& sweep, const clipBrush_t& brush) {
    if (brush.sides.empty()) return;
    ++cm_counts.brushTraces;

    sweepInterval_t interval;
    const clipBrushSide_t* leadSide = nullptr;
    bool startsOutside = false;
    bool endsOutside = false;
    for (const clipBrushSide_t& side : brush.sides) {
        const planeDistances_t distances = CM_VolumeDistances(sweep, side.plane);
        startsOutside |= distances.start > 0;
        endsOutside |= distances.end > 0;

        const clipResult_t result = CM_ClipInterval(interval, distances);
        if (result == CLIP_MISSES) return;
        if (result == CLIP_ENTERS) leadSide = &side;
    }

    trace_t& trace = sweep.trace;
    if (!startsOutside) {
        trace.startsolid = true;
        if (endsOutside) return;
        CM_MarkAllSolid(trace);
        trace.contents = brush.contents;
    } else if (leadSide && CM_HitsBefore(interval, trace.fraction)) {
        // Only a side that enters can move the start of the interval to 0 or later; the first test says so.
        trace.fraction = interval.enter;
        trace.plane = leadSide->plane;
        trace.surfaceFlags = leadSide->surfaceFlags;
        trace.contents = brush.contents;
    }
}

bool StartsInBrush(const traceSweep_t& sweep, const clipBrush_t& brush) {
    if (brush.sides.empty() || !Bounds_Intersect(sweep.bounds, brush.bounds)) return false;

    for (const clipBrushSide_t& side : brush.sides.subspan(BRUSH_AXIAL_SIDES))
        if (CM_VolumeDistances(sweep, side.plane).start > 0) return false;
    return true;
}

// How far along the way a point lies, then the point: four lanes of one register. As a record of four floats it would
// be passed in two halves and put together again through the stack at every step of the walk, and a load that spans
// two earlier stores waits for both to be written.
using waypoint_t [[gnu::vector_size(16)]] = float;

waypoint_t Waypoint(float fraction, vector3_t position) {
    return waypoint_t{fraction, position.x, position.y, position.z};
}

float FractionOf(waypoint_t point) {
    return point[0];
}

vector3_t PositionOf(waypoint_t point) {
    return {point[1], point[2], point[3]};
}

// Each lane as from + (to - from) * part, the fraction as the point.
[[gnu::always_inline]] inline waypoint_t Between(waypoint_t from, waypoint_t to, float part) {
    part = std::clamp(part, 0.0f, 1.0f);
    return from + (to - from) * part;
}

// Where a stretch that comes near a node's plane is done with the side it starts on, and where the other begins.
struct crossing_t {
    int nearSide;
    float nearUntil;
    float farFrom;
};

crossing_t FindCrossing(float t1, float t2, float extent) {
    // Far inside the band round the plane both stretches are the whole way. The quotients below would be clamped to
    // that; a margin of twice the difference leaves room for their rounding.
    const float difference = std::abs(t1 - t2);
    const float inner = extent - std::abs(t1) - SURFACE_CLIP_EPSILON;
    if (inner >= 1 && difference < inner * 0.5f) return {t1 < t2 ? 1 : 0, 1, 0};

    const float scale = 1 / (t1 - t2);
    if (t1 < t2) return {1, (t1 - extent + SURFACE_CLIP_EPSILON) * scale, (t1 + extent + SURFACE_CLIP_EPSILON) * scale};
    if (t1 > t2) return {0, (t1 + extent + SURFACE_CLIP_EPSILON) * scale, (t1 - extent - SURFACE_CLIP_EPSILON) * scale};
    return {0, 1, 0};
}

float ExtentAcross(const traceSweep_t& sweep, const plane_t& plane) {
    if (sweep.isPoint) return 0;
    return plane.type < PLANETYPE_NONAXIAL ? sweep.size.maxs[plane.type] : SLANTED_NODE_EXTENT;
}

void SweepTree(traceSweep_t& sweep, int child, waypoint_t from, waypoint_t to) {
    while (sweep.trace.fraction > FractionOf(from)) {
        if (Map_IsLeaf(child)) return CM_SweepLeaf(sweep, cm.leafs[Map_LeafOfChild(child)]);

        // Each brush and patch of a side that is out of reach would fail this same test, so no result changes.
        const clipNode_t& node = cm.nodes[child];
        const bool inReach[2] = {CM_CoarseIntersect(sweep.coarseBounds, node.reach[0]),
                                 CM_CoarseIntersect(sweep.coarseBounds, node.reach[1])};
        if (!inReach[0] && !inReach[1]) return;

        // Slanted nodes send most sweeps to both sides, so both children are fetched while this one is worked out.
        for (int side = 0; side < 2; ++side) {
            if (!inReach[side]) continue;
            const int32_t next = node.children[side];
            __builtin_prefetch(Map_IsLeaf(next) ? static_cast<const void*>(&cm.leafs[Map_LeafOfChild(next)])
                                                : static_cast<const void*>(&cm.nodes[next]));
        }

        const float t1 = CM_PlaneDistance(node.plane, PositionOf(from));
        const float t2 = CM_PlaneDistance(node.plane, PositionOf(to));
        const float extent = ExtentAcross(sweep, node.plane);

        int side;
        if (t1 >= extent + NODE_SLACK && t2 >= extent + NODE_SLACK) {
            side = 0;
        } else if (t1 < -extent - NODE_SLACK && t2 < -extent - NODE_SLACK) {
            side = 1;
        } else {
            const crossing_t crossing = FindCrossing(t1, t2, extent);
            if (inReach[crossing.nearSide])
                SweepTree(sweep, node.children[crossing.nearSide], from, Between(from, to, crossing.nearUntil));
            from = Between(from, to, crossing.farFrom);
            side = crossing.nearSide ^ 1;
        }

        if (!inReach[side]) return;
        child = node.children[side];
    }
}

void TestWorld(traceSweep_t& sweep) {
    const bounds_t box = {sweep.start + sweep.size.mins, sweep.start + sweep.size.maxs};
    std::array<int, MAX_POSITION_LEAFS> leafs;
    const int count = CM_BoxLeafnums(Bounds_Widened(box, NODE_SLACK), leafs).count;
    for (int i = 0; i < count && !sweep.trace.allsolid; ++i) CM_TestLeaf(sweep, cm.leafs[leafs[i]]);
}

// A box as the offset of its centre, and its size round that.
struct centeredBox_t {
    vector3_t offset;
    bounds_t size;
};

centeredBox_t Center(const bounds_t& box) {
    const vector3_t offset = (box.mins + box.maxs) * 0.5f;
    return {offset, {box.mins - offset, box.maxs - offset}};
}

struct traceRequest_t {
    vector3_t start;
    vector3_t end;
    bounds_t box;
    clipHandle_t handle;
    vector3_t origin;
    int32_t brushMask;
    capsuleShape_t capsule;
};

void BeginSweep(traceSweep_t& sweep, const traceRequest_t& request) {
    const auto [offset, size] = Center(request.box);
    sweep.start = request.start + offset;
    sweep.end = request.end + offset;
    sweep.size = size;
    for (int signs = 0; signs < 8; ++signs) {
        sweep.offsets[signs] = {signs & 1 ? size.maxs.x : size.mins.x, signs & 2 ? size.maxs.y : size.mins.y,
                                signs & 4 ? size.maxs.z : size.mins.z};
    }
    sweep.capsule = request.capsule;
    sweep.isPoint = size.mins == vector3_t{};
    sweep.modelOrigin = request.origin;
    sweep.contents = request.brushMask;
    sweep.trace = {.fraction = 1};
    CM_BoundSweep(sweep);
}

trace_t CM_SweepTrace(const traceRequest_t& request) {
    ++cm.checkCount;
    ++cm_counts.traces;
    if (cm.nodes.empty() && request.handle == WORLD_MODEL_HANDLE) return {.fraction = 1};
    const clipModel_t& model = CM_ClipHandleToModel(request.handle);
    if (cm.nodes.empty()) return {.fraction = 1};

    traceSweep_t sweep;
    BeginSweep(sweep, request);

    const bool moves = request.start != request.end;
    if (request.handle == WORLD_MODEL_HANDLE)
        moves ? SweepTree(sweep, 0, Waypoint(0, sweep.start), Waypoint(1, sweep.end)) : TestWorld(sweep);
    else if (CM_IsTempCapsule(request.handle))
        moves ? CM_SweepTempCapsule(sweep) : CM_TestTempCapsule(sweep);
    else
        moves ? CM_SweepLeaf(sweep, model.leaf) : CM_TestLeaf(sweep, model.leaf);

    trace_t& trace = sweep.trace;
    trace.endpos =
        trace.fraction == 1 ? request.end : Vec3_MA(request.start, trace.fraction, request.end - request.start);
    return trace;
}

axis_t Transposed(const axis_t& m) {
    return {{{m[0].x, m[1].x, m[2].x}, {m[0].y, m[1].y, m[2].y}, {m[0].z, m[1].z, m[2].z}}};
}

}  // namespace

void CM_BoundSweep(traceSweep_t& sweep) {
    for (int axis = 0; axis < 3; ++axis) {
        const float low = std::min(sweep.start[axis], sweep.end[axis]);
        const float high = std::max(sweep.start[axis], sweep.end[axis]);
        if (sweep.capsule.use) {
            sweep.bounds.mins[axis] = low - std::abs(sweep.capsule.offset[axis]) - sweep.capsule.radius;
            sweep.bounds.maxs[axis] = high + std::abs(sweep.capsule.offset[axis]) + sweep.capsule.radius;
        } else {
            sweep.bounds.mins[axis] = low + sweep.size.mins[axis];
            sweep.bounds.maxs[axis] = high + sweep.size.maxs[axis];
        }
    }
    sweep.coarseBounds = CM_CoarseBounds(sweep.bounds);
}

void CM_SweepLeaf(traceSweep_t& sweep, const clipLeaf_t& leaf) {
    trace_t& trace = sweep.trace;
    for (clipBrush_t* brush : leaf.brushes) {
        if (!NeedsTest(*brush, sweep) || !CM_SweepMayTouch(sweep, brush->bounds)) continue;
        SweepBrush(sweep, *brush);
        if (trace.fraction == 0) return;
    }

    if (leaf.patches.empty() || Cvar_IsOn(cm.noCurves)) return;
    for (clipPatch_t* patch : leaf.patches) {
        if (!NeedsTest(*patch, sweep)) continue;
        ++cm_counts.patchTraces;

        const float before = trace.fraction;
        CM_SweepPatch(sweep, *patch->facets);
        if (trace.fraction < before) {
            trace.surfaceFlags = patch->surfaceFlags;
            trace.contents = patch->contents;
        }
        if (trace.fraction == 0) return;
    }
}

void CM_TestLeaf(traceSweep_t& sweep, const clipLeaf_t& leaf) {
    const auto stick = [&sweep](int32_t contents) {
        CM_MarkAllSolid(sweep.trace);
        sweep.trace.contents = contents;
    };

    for (clipBrush_t* brush : leaf.brushes)
        if (NeedsTest(*brush, sweep) && StartsInBrush(sweep, *brush)) return stick(brush->contents);

    if (Cvar_IsOn(cm.noCurves)) return;
    for (clipPatch_t* patch : leaf.patches)
        if (NeedsTest(*patch, sweep) && CM_StartsInPatch(sweep, *patch->facets)) return stick(patch->contents);
}

trace_t CM_BoxTrace(vector3_t start, vector3_t end, const bounds_t& box, clipHandle_t handle, int32_t brushMask,
                    bool capsule) {
    return CM_SweepTrace({start, end, box, handle, {}, brushMask, Capsule_InBox(Center(box).size.maxs, capsule)});
}

trace_t CM_TransformedBoxTrace(vector3_t start, vector3_t end, const bounds_t& box, clipHandle_t handle,
                               int32_t brushMask, vector3_t origin, vector3_t angles, bool capsule) {
    const auto [offset, size] = Center(box);
    traceRequest_t local = {
        start + offset - origin,           end + offset - origin, size, handle, origin, brushMask,
        Capsule_InBox(size.maxs, capsule),
    };

    // The way is turned instead of the model. A box stays upright in the model's frame; a capsule is turned along.
    const bool rotated = !CM_IsTempBox(handle) && angles != vector3_t{};
    const axis_t axis = rotated ? CM_ModelAxis(angles) : AXIS_IDENTITY;
    if (rotated) {
        local.start = Vec3_RotateByAxis(local.start, axis);
        local.end = Vec3_RotateByAxis(local.end, axis);
        local.capsule.offset = vector3_t{axis[0].z, -axis[1].z, axis[2].z} * local.capsule.offset.z;
    }

    trace_t trace = CM_SweepTrace(local);
    if (rotated && trace.fraction != 1) trace.plane.normal = Vec3_RotateByAxis(trace.plane.normal, Transposed(axis));
    trace.endpos = Vec3_MA(start, trace.fraction, end - start);
    return trace;
}
