// Sweeps and position tests against the temporary capsule.
#include "base/scalar.h"
#include "collision/sweep.h"

namespace {

constexpr float RADIUS_EPSILON = 1;  // a sweep stops this far from a round surface
// Greater than any real fraction, so the comparison with the trace's fraction turns it down.
constexpr float NO_HIT = 2;

constexpr float Square(float x) {
    return x * x;
}

constexpr vector3_t Flat(vector3_t v) {
    return {v.x, v.y, 0};
}

// Not the exact root: recorded runs depend on this one's last bits.
float ApproximateSqrt(float x) {
    // The estimate is refined by one Newton step, and x times the inverse root is the root. Even
    // regrouping the factors could change the last bits.
    const float inverse = Math_FastInvSqrt(x);
    return x * (inverse * (1.5f - 0.5f * x * inverse * inverse));
}

// `direction` has to be the unit vector from a to b. The foot of the perpendicular may lie beyond
// the segment, and then the nearer end counts: with a at x 0, b at x 10 and the foot at x 14, b is
// 4 away and a 14, so b is taken.
float Segment_DistanceSquared(vector3_t point, vector3_t a, vector3_t b, vector3_t direction) {
    const vector3_t foot = Vec3_MA(a, Vec3_Dot(point - a, direction), direction);
    for (int axis = 0; axis < 3; ++axis) {
        const float along = foot[axis];
        if ((along > a[axis] && along > b[axis]) || (along < a[axis] && along < b[axis]))
            return Vec3_LengthSquared(point - (std::abs(along - b[axis]) > std::abs(along - a[axis]) ? a : b));
    }
    return Vec3_LengthSquared(point - foot);
}

// Marks the trace when the way begins in the sphere.
bool StartsInSphere(trace_t& trace, vector3_t center, float radius, vector3_t start, vector3_t end) {
    if (!(Vec3_LengthSquared(start - center) < Square(radius))) return false;

    // No later fraction is below 0, so nothing that is swept afterwards can replace this result.
    trace.fraction = 0;
    trace.startsolid = true;
    // A sphere is convex: with both ends inside, the whole way is.
    if (Vec3_LengthSquared(end - center) < Square(radius)) trace.allsolid = true;
    return true;
}

// How much of the way lies before the sphere, or NO_HIT.
float FractionToSphere(vector3_t center, float radius, vector3_t start, vector3_t end) {
    vector3_t direction = end - start;
    const float length = Vec3_Normalize(direction);
    const bool passesBy = Segment_DistanceSquared(center, start, end, direction) >= Square(radius);
    // A way that passes outside still counts when it ends within SURFACE_CLIP_EPSILON of the
    // surface.
    if (passesBy && Vec3_LengthSquared(end - center) > Square(radius + SURFACE_CLIP_EPSILON)) return NO_HIT;

    const vector3_t fromCenter = start - center;
    // Solves for the distance to a sphere one unit larger; the direction has length 1, so the
    // quadratic's first factor is 1. With radius 15 and a way from x -100 to 100 through the
    // centre, b is -200, c is 10000 - 256 = 9744 and the discriminant 1024. The distance is (200 -
    // 32) / 2 = 84, the fraction 0.42, and the stop at x -16.
    const float b = 2 * Vec3_Dot(direction, fromCenter);
    const float c = Vec3_LengthSquared(fromCenter) - Square(radius + RADIUS_EPSILON);
    const float discriminant = b * b - 4 * c;
    if (!(discriminant > 0)) return NO_HIT;

    const float distance = (-b - ApproximateSqrt(discriminant)) * 0.5f;
    // A start inside the extra unit gives a negative distance and stops at once. A way without
    // length also ends here, before the division.
    return distance < 0 ? 0 : distance / length;
}

// A hit on the widened surface is radius + RADIUS_EPSILON from the axis, so the division yields a
// unit normal. Adding modelOrigin moves the plane out of the model's space.
void RecordHit(traceSweep_t& sweep, float fraction, vector3_t hit, vector3_t fromAxis, float radius) {
    trace_t& trace = sweep.trace;
    trace.fraction = fraction;
    trace.plane.normal = fromAxis / (radius + RADIUS_EPSILON);
    trace.plane.dist = Vec3_Dot(trace.plane.normal, hit + sweep.modelOrigin);
    trace.contents = CONTENTS_BODY;
}

void SweepSphere(traceSweep_t& sweep, vector3_t center, float radius, vector3_t start, vector3_t end) {
    if (StartsInSphere(sweep.trace, center, radius, start, end)) return;

    const float fraction = FractionToSphere(center, radius, start, end);
    // Only a nearer hit replaces the one already recorded.
    if (!(fraction < sweep.trace.fraction)) return;

    const vector3_t hit = Vec3_MA(start, fraction, end - start);
    RecordHit(sweep, fraction, hit, hit - center, radius);
}

// Seen from above, an upright cylinder is a sphere.
void SweepCylinder(traceSweep_t& sweep, vector3_t center, float radius, float halfHeight) {
    const auto isLevel = [&](vector3_t point) {
        return point.z <= center.z + halfHeight && point.z >= center.z - halfHeight;
    };
    const vector3_t start = Flat(sweep.start);
    const vector3_t end = Flat(sweep.end);
    if (isLevel(sweep.start) && StartsInSphere(sweep.trace, Flat(center), radius, start, end)) return;

    const float fraction = FractionToSphere(Flat(center), radius, start, end);
    if (!(fraction < sweep.trace.fraction)) return;

    // A fraction of the flat way is the same fraction of the full way, so the true ends give the
    // height of the hit.
    const vector3_t hit = Vec3_MA(sweep.start, fraction, sweep.end - sweep.start);
    // Above or below the wall the rounded ends decide, which SweepSphere tests.
    if (isLevel(hit)) RecordHit(sweep, fraction, hit, Flat(hit - center), radius);
}

// Adding the moving capsule's size to the target's leaves a point to sweep. Two capsules of radius
// 15 and half height 28 give radius 30 and a cylinder of half height 56 - 30 = 26.
void SweepCapsuleAtCapsule(traceSweep_t& sweep) {
    if (!Bounds_Intersect(sweep.bounds, Bounds_Widened(CM_ModelBounds(CAPSULE_MODEL_HANDLE), RADIUS_EPSILON))) return;

    const auto [center, target] = CM_TempCapsule();
    const float radius = target.radius + sweep.capsule.radius;
    const float cylinderHalfHeight = target.halfHeight + sweep.capsule.halfHeight - radius;
    // A way straight up or down cannot cross the wall from outside.
    if (Flat(sweep.start) != Flat(sweep.end) && cylinderHalfHeight > 0)
        SweepCylinder(sweep, center, radius, cylinderHalfHeight);

    const vector3_t offset = sweep.capsule.offset;
    // Coming from above, the mover's lower end meets the target's upper one; the next line is the
    // reverse, from below.
    SweepSphere(sweep, center + target.offset, radius, sweep.start - offset, sweep.end - offset);
    SweepSphere(sweep, center - target.offset, radius, sweep.start + offset, sweep.end + offset);
}

bool CapsuleStartsInCapsule(const traceSweep_t& sweep) {
    const auto [center, target] = CM_TempCapsule();
    const float reachSquared = Square(sweep.capsule.radius + target.radius);
    const vector3_t top = sweep.start + sweep.capsule.offset;
    const vector3_t bottom = sweep.start - sweep.capsule.offset;
    const vector3_t upper = center + target.offset;
    const vector3_t lower = center - target.offset;

    // Each end of one is tested against each end of the other; what remains is two straight parts
    // side by side.
    for (const vector3_t gap : {upper - top, upper - bottom, lower - top, lower - bottom})
        if (Vec3_LengthSquared(gap) < reachSquared) return true;

    const bool heightsOverlap = std::min(top.z, bottom.z) <= upper.z && std::max(top.z, bottom.z) >= lower.z;
    return heightsOverlap && Vec3_LengthSquared(Flat(top - center)) < reachSquared;
}

// A box that moves against a capsule is the capsule moving against the box. Returns the leaf of that box.
const clipLeaf_t& SwapRoles(traceSweep_t& sweep) {
    // Has to be read before CM_TempBoxModel below, which redefines the temporary model.
    const placedCapsule_t target = CM_TempCapsule();
    sweep.start -= target.center;
    sweep.end -= target.center;
    sweep.capsule = target.shape;
    // The sweep's bounds still belong to the old ends and shape.
    CM_BoundSweep(sweep);
    return CM_ClipHandleToModel(CM_TempBoxModel(sweep.size, false)).leaf;
}

}  // namespace

placedCapsule_t CM_TempCapsule() {
    const bounds_t bounds = CM_ModelBounds(CAPSULE_MODEL_HANDLE);
    const vector3_t center = (bounds.mins + bounds.maxs) * 0.5f;
    return {center, Capsule_InBox(bounds.maxs - center)};
}

// With a box, SwapRoles rewrites the caller's sweep, so its former ends and capsule are gone
// afterwards.
void CM_SweepTempCapsule(traceSweep_t& sweep) {
    if (sweep.capsule.use)
        SweepCapsuleAtCapsule(sweep);
    else
        CM_SweepLeaf(sweep, SwapRoles(sweep));
}

void CM_TestTempCapsule(traceSweep_t& sweep) {
    if (!sweep.capsule.use)
        CM_TestLeaf(sweep, SwapRoles(sweep));
    else if (CapsuleStartsInCapsule(sweep))
        CM_MarkAllSolid(sweep.trace);
}
