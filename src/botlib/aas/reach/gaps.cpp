// Running or jumping across a gap between two floors.
#include <algorithm>
#include <cmath>

#include "abi/surface.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reach/closest_edges.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

constexpr float NARROWEST_GAP = 4;

struct leap_t {
    vector3_t start;
    vector3_t end;
    travelType_t type;
    float speed;
};

// Takes one running best through every pair of edges of the ground faces. If either area has no
// ground face the distance stays 999999, for the caller's upper limit to turn away.
closestStretches_t NarrowestPlace(int from, int to) {
    closestStretches_t best;
    for (const int32_t near : AAS_FacesOf(from)) {
        if (!AAS_FaceIsGround(near)) continue;
        for (const int32_t far : AAS_FacesOf(to)) {
            if (!AAS_FaceIsGround(far)) continue;
            for (const int32_t nearEdge : AAS_EdgesOf(AAS_Face(near))) {
                for (const int32_t farEdge : AAS_EdgesOf(AAS_Face(far))) {
                    AAS_ClosestEdgeSegments({AAS_Edge(std::abs(nearEdge)), AAS_StoredPlane(near)},
                                            {AAS_Edge(std::abs(farEdge)), AAS_StoredPlane(far)}, best);
                }
            }
        }
    }
    return best;
}

// Tries the ways in order of effort: a stride across, running off the edge, then a jump. The leap
// goes between the middles of the nearest stretches, so on parallel edges it starts half-way along
// the part they share.
std::optional<leap_t> ChooseLeap(const closestStretches_t& gap) {
    constexpr float WIDEST_STRIDE = 48;
    constexpr float STRIDE_RISE = 8;
    constexpr float STRIDE_SPEED = 400;
    constexpr float RUN_RESERVE = 1.2f;
    constexpr float JUMP_RESERVE = 1.05f;
    constexpr float SHORTEST_JUMP_SQUARED = 99.99999f;

    const vector3_t start = Vec3_Midpoint(gap.first.start, gap.first.end);
    const vector3_t end = Vec3_Midpoint(gap.second.start, gap.second.end);
    // A gap of 40 with 6 units between the heights is a stride; with 8 units it goes on to the
    // tests below.
    if (gap.distance <= WIDEST_STRIDE && std::fabs(start.z - end.z) < STRIDE_RISE)
        return leap_t{start, end, TRAVELTYPE_WALKOFFLEDGE, STRIDE_SPEED};
    // No upward speed here, so this finds only what a fall can cross. A needed speed of 200 is
    // stored as 240, to leave a margin.
    if (const auto speed = AAS_JumpHorizontalSpeed(0, start, end))
        return leap_t{start, end, TRAVELTYPE_WALKOFFLEDGE, *speed * RUN_RESERVE};

    const auto speed = AAS_JumpHorizontalSpeed(aas_physics.jumpVelocity, start, end);
    // Just under 10 squared, so that a jump of 10 units across is not lost to rounding.
    if (!speed || Vec3_LengthSquared(Vec3_Horizontal(end - start)) < SHORTEST_JUMP_SQUARED) return std::nullopt;
    return leap_t{start, end, TRAVELTYPE_JUMP, *speed * JUMP_RESERVE};
}

// Where there is safe ground to climb out from, nobody needs to jump.
bool IsOverGap(vector3_t point) {
    constexpr float PROBE_DEPTH = 100;
    const aas_box_trace_t down = AAS_TraceDown(point, PROBE_DEPTH, PRESENCETYPE_STAND);
    // A probe that begins inside something solid has no open space below it.
    if (down.startSolid) return false;
    // Counts as a gap if nothing is met within 100 units, or if what is met is too steep, deeper
    // than the highest barrier a player can climb, or covered by slime or lava.
    return down.fraction == 1 || aas.planes[down.planeNumber].normal.z < LEVEL_NORMAL ||
           point.z - down.endPosition.z > aas_physics.maxBarrier ||
           (bot_services.contentsAt(down.endPosition) & (CONTENTS_SLIME | CONTENTS_LAVA));
}

// Simulates the leap from the ground at full speed. The command is held for 3 frames, 0.3 seconds
// at the default frame time; its z makes the player jump, and is 0 for walking off. Cluster
// portals end the run unless one of the two areas is itself a portal.
std::optional<aas_move_prediction_t> TryLeap(const leap_t& leap, vector3_t direction, bool mayCrossPortals) {
    constexpr int JUMP_FRAMES = 3;
    return AAS_PredictClientMotion({.origin = leap.start,
                                    .onGround = true,
                                    .velocity = direction * leap.speed,
                                    .command = {0, 0, leap.type == TRAVELTYPE_JUMP ? aas_physics.jumpVelocity : 0},
                                    .commandFrames = JUMP_FRAMES,
                                    .stopEvents = MOVESTOP_ONGROUND | MOVESTOP_ANY_LIQUID | MOVESTOP_FALLDAMAGE |
                                                  (mayCrossPortals ? 0 : MOVESTOP_CLUSTERPORTAL),
                                    .takesOff = true});
}

// Aims straight at the end, then a unit to either side.
bool Arrives(int from, int to, const leap_t& leap) {
    constexpr float MOST_OVERSHOOT = 64;
    const bool mayCrossPortals = AAS_AreaHolds(from, AREACF_CLUSTERPORTAL) || AAS_AreaHolds(to, AREACF_CLUSTERPORTAL);
    const vector3_t across = Vec3_Horizontal(leap.end - leap.start);
    // At right angles to the way and one unit long, so over a gap of 50 units the side aims turn
    // by about one degree.
    const vector3_t right = Vec3_Normalized({across.y, -across.x, 0});

    for (const vector3_t aim : {across, across + right, across - right}) {
        const vector3_t direction = Vec3_Normalized(aim);
        const auto run = TryLeap(leap, direction, mayCrossPortals);
        // A bad outcome of one aim rejects the whole leap without trying the others. A stopEvent
        // of 0 means that nothing ended the run within its frames. Water and fall damage are not
        // refused here.
        if (!run || run->stopEvent == 0 || (run->stopEvent & (MOVESTOP_SLIME | MOVESTOP_LAVA | MOVESTOP_CLUSTERPORTAL)))
            return false;

        // Looks back along the flight from where it ended, so that a player who overshoots `to` by
        // up to 64 units still counts as having arrived.
        const std::vector<int32_t> passed =
            AAS_AreasOnLine(run->endPosition, Vec3_Raised(Vec3_MA(run->endPosition, -MOST_OVERSHOOT, direction), 1));
        if (std::ranges::find(passed, to) != passed.end()) return true;
    }
    return false;
}

uint16_t TimeOf(const leap_t& leap, int to) {
    constexpr float FLIGHT_TIME_SCALE = 240;
    const vector3_t way = leap.end - leap.start;
    const bool isSteep = leap.type == TRAVELTYPE_WALKOFFLEDGE && way.z > Vec3_Length(Vec3_Horizontal(way));
    uint16_t time = AAS_TravelTime(isSteep ? AAS_WalkOffLedgeTime(way.z)
                                           : Vec3_Length(way) * FLIGHT_TIME_SCALE / aas_physics.maxWalkVelocity +
                                                 aas_costs.startJump);
    // A jump pad in the area of arrival waives the penalty for the fall.
    if (!AAS_AreaHasJumpPad(to)) time += AAS_FallPenalty(way.z, false);
    return time;
}

}  // namespace

// Ordered by cost: tests on whole areas come first, then the comparison of all edges, and the
// simulated movement last. Moving a later step forward would run it for pairs of areas that a
// cheaper one turns away.
void AAS_ReachGapJump(int from, int to) {
    if (!AAS_AreaIsGrounded(from) || !AAS_AreaIsGrounded(to) || AAS_AreaCrouchOnly(from) || AAS_AreaCrouchOnly(to))
        return;
    const float longest = AAS_LongestJump();
    if (!AAS_AreasWithin(from, to, longest) || AAS_HeightBetween(from, to) > AAS_JumpHeight(aas_physics.jumpVelocity))
        return;

    const closestStretches_t gap = NarrowestPlace(from, to);
    // Floors 4 units apart or less are not treated as a gap.
    if (gap.distance <= NARROWEST_GAP || gap.distance >= longest) return;
    const std::optional<leap_t> leap = ChooseLeap(gap);
    if (!leap) return;

    // One unit inwards from each brink. Both probes must find a gap, so a floor that goes on
    // beyond either edge rules the leap out.
    const vector3_t direction = Vec3_Normalized(leap->end - leap->start);
    if (!IsOverGap(leap->start + direction) || !IsOverGap(leap->end - direction) || !Arrives(from, to, *leap)) return;
    AAS_ReachCreate(from, {.area = to,
                           .start = leap->start,
                           .end = leap->end,
                           .travelType = leap->type,
                           .travelTime = TimeOf(*leap, to)});
}
