// The working state of one trace, and the arithmetic that brushes, patches and capsules share. Movement and recorded
// runs rest on every constant here and on the order of every float operation.
#pragma once

#include <algorithm>

#include "base/geometry.h"
#include "collision/clip_map.h"

constexpr float SURFACE_CLIP_EPSILON = 0.125f;  // a stopped sweep keeps this far from what it hit
constexpr float BOUNDS_SLACK = 0.25f;

// Two spheres, at +offset and -offset from the centre, and all between them.
struct capsuleShape_t {
    bool use;  // else the moving volume is a box
    float radius;
    float halfHeight;
    vector3_t offset;
};

// The upright capsule in a box that reaches `halfSize` from its centre.
constexpr capsuleShape_t Capsule_InBox(vector3_t halfSize, bool use = true) {
    const float radius = halfSize.x > halfSize.z ? halfSize.z : halfSize.x;
    return {use, radius, halfSize.z, {0, 0, halfSize.z - radius}};
}

// The temporary model as a capsule.
struct placedCapsule_t {
    vector3_t center;
    capsuleShape_t shape;
};

placedCapsule_t CM_TempCapsule();

inline float CM_PlaneDistance(const plane_t& plane, vector3_t point) {
    return plane.type < PLANETYPE_NONAXIAL ? point[plane.type] - plane.dist : Plane_Distance(plane, point);
}

// The rows turn a vector of the world into the frame of a model.
inline axis_t CM_ModelAxis(vector3_t angles) {
    const viewVectors_t vectors = Angles_ToVectors(angles);
    return {{vectors.forward, -vectors.right, vectors.up}};
}

struct traceSweep_t {
    vector3_t start;  // of the volume's centre
    vector3_t end;
    bounds_t size;         // round that centre
    vector3_t offsets[8];  // the corner that first meets a plane with these sign bits
    capsuleShape_t capsule;
    bool isPoint;
    bounds_t bounds;  // of all that the volume passes through
    coarseBounds_t coarseBounds;
    vector3_t modelOrigin;
    int32_t contents;  // what stops it
    trace_t trace;
};

// Sets `bounds` and `coarseBounds` from the volume and its way.
void CM_BoundSweep(traceSweep_t& sweep);

inline bool CM_SweepMayTouch(const traceSweep_t& sweep, const bounds_t& bounds) {
    return Bounds_Intersect(sweep.bounds, Bounds_Widened(bounds, BOUNDS_SLACK));
}

inline void CM_MarkAllSolid(trace_t& trace) {
    trace.startsolid = trace.allsolid = true;
    trace.fraction = 0;
}

// How far in front of a plane the volume is at the two ends of its way.
struct planeDistances_t {
    float start;
    float end;
    float planeDist;  // the plane's distance once it is pushed out by the volume
};

inline planeDistances_t CM_CenterDistances(const traceSweep_t& sweep, vector3_t normal, float dist) {
    return {Vec3_Dot(sweep.start, normal) - dist, Vec3_Dot(sweep.end, normal) - dist, dist};
}

inline planeDistances_t CM_CapsuleDistances(const traceSweep_t& sweep, vector3_t normal, float dist) {
    const vector3_t offset = sweep.capsule.offset;
    const vector3_t nearerSphere = Vec3_Dot(normal, offset) > 0 ? -offset : offset;
    const float pushed = dist + sweep.capsule.radius;
    return {Vec3_Dot(sweep.start + nearerSphere, normal) - pushed, Vec3_Dot(sweep.end + nearerSphere, normal) - pushed,
            pushed};
}

inline planeDistances_t CM_VolumeDistances(const traceSweep_t& sweep, const plane_t& plane) {
    if (sweep.capsule.use) return CM_CapsuleDistances(sweep, plane.normal, plane.dist);
    return CM_CenterDistances(sweep, plane.normal, plane.dist - Vec3_Dot(sweep.offsets[plane.signbits], plane.normal));
}

// The part of a sweep that lies behind all planes of a convex volume that were seen so far.
struct sweepInterval_t {
    float enter = -1;
    float leave = 1;
};

enum clipResult_t { CLIP_MISSES, CLIP_PASSES, CLIP_ENTERS };

// CLIP_ENTERS means that no earlier plane is entered as late as this one.
inline clipResult_t CM_ClipInterval(sweepInterval_t& interval, planeDistances_t distances) {
    const float d1 = distances.start;
    const float d2 = distances.end;
    if (d1 > 0 && (d2 >= SURFACE_CLIP_EPSILON || d2 >= d1)) return CLIP_MISSES;
    if (d1 <= 0 && d2 <= 0) return CLIP_PASSES;

    if (d1 > d2) {
        const float fraction = std::max((d1 - SURFACE_CLIP_EPSILON) / (d1 - d2), 0.0f);
        if (!(fraction > interval.enter)) return CLIP_PASSES;
        interval.enter = fraction;
        return CLIP_ENTERS;
    }

    interval.leave = std::min(interval.leave, (d1 + SURFACE_CLIP_EPSILON) / (d1 - d2));
    return CLIP_PASSES;
}

inline bool CM_HitsBefore(const sweepInterval_t& interval, float fraction) {
    return interval.enter < interval.leave && interval.enter >= 0 && interval.enter < fraction;
}

// Against the brushes and patches of a leaf that the running query has not tested yet.
void CM_SweepLeaf(traceSweep_t& sweep, const clipLeaf_t& leaf);
void CM_TestLeaf(traceSweep_t& sweep, const clipLeaf_t& leaf);

// Against the temporary capsule.
void CM_SweepTempCapsule(traceSweep_t& sweep);
void CM_TestTempCapsule(traceSweep_t& sweep);
