/*
 * Finds the places where a player can walk off a floor and fall into another area.
 * AAS_ReachLedgeDrops goes through the floor edges of an area, asks EndsInLedge about the sides
 * that rise from each, and lets DropFrom trace the fall and store the link. Pairs that are already
 * linked are left alone, so links stored earlier take precedence.
 */
#include <algorithm>

#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

constexpr float PAST_LEDGE = 8;
constexpr float DEEPEST_FALL = 1000;

// Whether no floor goes on beyond the side that rises from this edge.
bool EndsInLedge(int area, int32_t side, int32_t edge) {
    constexpr int32_t FLOOR = FACEF_SOLID | FACEF_GROUND;
    const int beyond = AAS_AreaAcross(AAS_Face(side), area);
    if (!AAS_AreaIsGrounded(beyond)) return true;

    for (const int32_t face : AAS_FacesOf(beyond)) {
        // The first other face on this edge decides: solid ground carries the floor on, anything
        // else makes a ledge.
        if (std::abs(face) != std::abs(side) && AAS_FaceHasEdge(AAS_Face(face), edge))
            return (AAS_Face(face).flags & FLOOR) != FLOOR;
    }
    return false;
}

void DropFrom(int from, int32_t floor, int32_t reference) {
    const aas_segment_t edge = AAS_Edge(reference);
    // For a level floor and an edge that runs along +x this is +y, the left of the edge's
    // direction.
    const vector3_t outward = Vec3_Normalized(Vec3_Cross(AAS_StoredPlane(floor).normal, edge.end - edge.start));
    const vector3_t start = Vec3_MA(Vec3_Midpoint(edge.start, edge.end), PAST_LEDGE, outward);
    const aas_box_trace_t fall = AAS_TraceDown(start, DEEPEST_FALL, PRESENCETYPE_CROUCH);
    if (fall.startSolid) return;

    const int to = AAS_PointAreaNum(fall.endPosition);
    const float height = start.z - fall.endPosition.z;
    // This also keeps one drop for each pair of areas, the first found, when several edges lead
    // down to the same area.
    if (to == 0 || to == from || AAS_ReachExists(from, to)) return;
    if (!AAS_AreaCarriesPlayer(to) || AAS_AreaHolds(to, AREACF_LAVA | AREACF_SLIME)) return;
    if (AAS_AnyClusterPortal(AAS_AreasOnLine(start, Vec3_Raised(start, -DEEPEST_FALL)))) return;
    if (!AAS_IsDropAllowed(height)) return;

    uint16_t time = AAS_TravelTime(AAS_WalkOffLedgeTime(height));
    // Liquid and jump pads take the harm out of the landing, so it adds no time there.
    if (!AAS_AreaIsLiquid(to) && !AAS_AreaHasJumpPad(to)) time += AAS_FallPenalty(height, false);
    AAS_ReachCreate(from, {.area = to,
                           .edgeNumber = reference,
                           .start = start,
                           .end = fall.endPosition,
                           .travelType = TRAVELTYPE_WALKOFFLEDGE,
                           .travelTime = time});
}

}  // namespace

void AAS_ReachLedgeDrops(int from) {
    if (!AAS_AreaIsGrounded(from) || AAS_AreaIsLiquid(from)) return;

    AAS_ForEachFloorEdge(from, [from](int32_t floor, int32_t edge) {
        const auto isOpenSide = [=](int32_t side) {
            return !AAS_FaceIsGround(side) && AAS_FaceHasEdge(AAS_Face(side), edge) && EndsInLedge(from, side, edge);
        };
        if (std::ranges::any_of(AAS_FacesOf(from), isOpenSide)) DropFrom(from, floor, edge);
    });
}
