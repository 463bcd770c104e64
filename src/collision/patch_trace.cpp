// Sweeps and position tests against the facets of a patch.
#include "collision/patch.h"
#include "collision/sweep.h"
#include "common/cvar.h"

namespace {

// Lies far beyond a trace's fraction, which starts at 1 and only falls. A surface marked with it
// is skipped, and an edge marked with it turns away a ray that starts outside and lets through one
// that starts inside.
constexpr float NEVER_CROSSED = 99999;

// Contents and surface flags are not set here: CM_SweepLeaf copies them from the patch when it
// sees that the fraction fell.
void RecordHit(traceSweep_t& sweep, const patchCollision_t& patch, const patchFacet_t& facet, float fraction,
               vector3_t normal, float dist) {
    sweep.trace.fraction = fraction;
    sweep.trace.plane.normal = normal;
    sweep.trace.plane.dist = dist;
    if (Cvar_IsOn(cm.debugSurfaceUpdate)) CM_SetDebugFacet(patch, facet);
}

vector3_t OutwardNormal(const patchCollision_t& patch, facetBorder_t border) {
    const vector3_t normal = patch.planes[border.plane].normal;
    return border.inward ? -normal : normal;
}

// Turning the normal round needs the distance negated too: x = 10 is normal +x with 10, or -x with
// -10. The sign bits belong to the stored normal, so for an inward border the corner's dot product
// has the wrong sign. Its absolute value pushes the plane outwards either way, by 15 for a box
// that reaches 15 along x.
planeDistances_t BorderDistances(const traceSweep_t& sweep, const patchCollision_t& patch, facetBorder_t border) {
    const plane_t& plane = patch.planes[border.plane];
    const vector3_t normal = OutwardNormal(patch, border);
    const float dist = border.inward ? -plane.dist : plane.dist;
    if (sweep.capsule.use) return CM_CapsuleDistances(sweep, normal, dist);
    return CM_CenterDistances(sweep, normal, dist + std::abs(Vec3_Dot(sweep.offsets[plane.signbits], normal)));
}

// Treats the facet as a convex volume bounded by its surface and borders. The plane entered last
// gives the normal and the pushed-out distance of the hit; while no border has entered later, that
// is the surface.
void SweepFacet(traceSweep_t& sweep, const patchCollision_t& patch, const patchFacet_t& facet) {
    const plane_t& surface = patch.planes[facet.surfacePlane];
    const planeDistances_t toSurface = CM_VolumeDistances(sweep, surface);
    sweepInterval_t interval;
    if (CM_ClipInterval(interval, toSurface) == CLIP_MISSES) return;

    const facetBorder_t* leadBorder = nullptr;
    float leadDist = toSurface.planeDist;
    for (const facetBorder_t& border : facet.Borders()) {
        const planeDistances_t distances = BorderDistances(sweep, patch, border);
        const clipResult_t result = CM_ClipInterval(interval, distances);
        if (result == CLIP_MISSES) return;
        if (result != CLIP_ENTERS) continue;
        leadBorder = &border;
        leadDist = distances.planeDist;
    }

    // A sweep that enters last through the final border records nothing, so the order of the
    // borders matters and a facet needs at least one.
    const bool comesFromBehind = leadBorder == &facet.Borders().back();
    if (comesFromBehind || !CM_HitsBefore(interval, sweep.trace.fraction)) return;
    RecordHit(sweep, patch, facet, interval.enter, leadBorder ? OutwardNormal(patch, *leadBorder) : surface.normal,
              leadDist);
}

planeDistances_t PointDistances(const traceSweep_t& sweep, const plane_t& plane) {
    const float offset = Vec3_Dot(sweep.offsets[plane.signbits], plane.normal);
    const planeDistances_t distances = CM_CenterDistances(sweep, plane.normal, plane.dist);
    return {distances.start + offset, distances.end + offset};
}

// Where a ray crosses a plane. Neighbouring facets share planes, so they agree on it and leave no gap.
struct planeCrossing_t {
    bool startsInFront;
    float fraction;
};

// From 8 in front to 8 behind gives 8 / 16 = 0.5. Running parallel, moving away or starting
// exactly on the plane gives no positive fraction and so counts as never crossing. A plane beyond
// the end gives more than 1.
planeCrossing_t FindCrossing(planeDistances_t distances) {
    const float fraction = distances.start == distances.end ? 0 : distances.start / (distances.start - distances.end);
    return {distances.start > 0, fraction > 0 ? fraction : NEVER_CROSSED};
}

// Bevels are left out: they are for volumes, and are placed so roughly that they shave the edges off a facet.
bool IsWithinEdges(const patchFacet_t& facet, std::span<const planeCrossing_t> crossings, float fraction) {
    for (const facetBorder_t border : facet.Borders().first(facet.numEdges)) {
        const planeCrossing_t crossing = crossings[border.plane];
        // The front of an inward plane is the inner side, so the ray starts outside when the two
        // flags differ.
        const bool startsOutside = crossing.startsInFront != border.inward;
        // With the surface met at 0.5, an edge crossed at 0.4 must be one that the ray comes in
        // through, not one it leaves by. Equal fractions pass both ways, which keeps a shared edge
        // closed.
        if (startsOutside ? crossing.fraction > fraction : crossing.fraction < fraction) return false;
    }
    return true;
}

void SweepPoint(traceSweep_t& sweep, const patchCollision_t& patch) {
    std::array<planeCrossing_t, MAX_PATCH_PLANES> crossings;
    for (size_t i = 0; i < patch.planes.size(); ++i)
        crossings[i] = FindCrossing(PointDistances(sweep, patch.planes[i]));

    for (const patchFacet_t& facet : patch.facets) {
        const planeCrossing_t crossing = crossings[facet.surfacePlane];
        // What passes has a positive start distance that shrinks along the way, so the divisor
        // below is positive.
        if (!crossing.startsInFront || crossing.fraction > sweep.trace.fraction) continue;
        if (!IsWithinEdges(facet, crossings, crossing.fraction)) continue;

        const plane_t& surface = patch.planes[facet.surfacePlane];
        const planeDistances_t distances = PointDistances(sweep, surface);
        // From 10 to -10 this gives 9.875 / 20 = 0.49375, just short of the plane. A start nearer
        // than the epsilon would give a negative fraction, hence the clamp to 0.
        const float fraction = (distances.start - SURFACE_CLIP_EPSILON) / (distances.start - distances.end);
        RecordHit(sweep, patch, facet, std::max(fraction, 0.0f), surface.normal, surface.dist);
    }
}

// Touching a plane counts as inside, and bevels are tested along with the edges.
bool StartsInFacet(const traceSweep_t& sweep, const patchCollision_t& patch, const patchFacet_t& facet) {
    if (CM_VolumeDistances(sweep, patch.planes[facet.surfacePlane]).start > 0) return false;
    for (const facetBorder_t border : facet.Borders())
        if (BorderDistances(sweep, patch, border).start > 0) return false;
    return true;
}

}  // namespace

void CM_SweepPatch(traceSweep_t& sweep, const patchCollision_t& patch) {
    if (!CM_SweepMayTouch(sweep, patch.bounds)) return;

    if (!sweep.isPoint) {
        for (const patchFacet_t& facet : patch.facets) SweepFacet(sweep, patch, facet);
    } else if (Cvar_IsOn(cm.playerCurveClip)) {
        SweepPoint(sweep, patch);
    }
}

bool CM_StartsInPatch(const traceSweep_t& sweep, const patchCollision_t& patch) {
    if (sweep.isPoint) return false;
    return std::ranges::any_of(patch.facets,
                               [&](const patchFacet_t& facet) { return StartsInFacet(sweep, patch, facet); });
}
