// From a floor, or the water's surface, to the floor next to it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "botlib/aas/physics.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

constexpr float START_PAST_EDGE = 0.1f;
constexpr float END_PAST_EDGE = 5;
constexpr float SAME_HEIGHT = 1;

// Where an edge of one area runs along an edge of the other's floor, at whatever height.
struct crossing_t {
    // The number of the edge in the area that is left, without its sign when FindCrossings made
    // the crossing.
    int32_t edge;
    vector3_t start;
    vector3_t end;
    vector3_t outward;
    // The rise from start to end, negative for a drop. AAS_ReachSharedFloorEdge puts an absolute
    // height here instead, so the two kinds must not be compared with each other.
    float height;
    float length;
};

// The lowest crossing is the best, and of those about as low the widest.
void KeepBetter(std::optional<crossing_t>& best, const crossing_t& other) {
    // With a best of height 10 and length 20, one of height 10.5 and length 40 replaces it, but
    // one of height 11 does not, however long.
    if (!best || other.height < best->height ||
        (other.height < best->height + SAME_HEIGHT && other.length > best->length))
        best = other;
}

uint16_t CrouchTime(int from, int to) {
    // Ducking costs time just once, on the way from an area with room to stand into one without.
    return !AAS_AreaCrouchOnly(from) && AAS_AreaCrouchOnly(to) ? AAS_TravelTime(aas_costs.startCrouch) : 0;
}

// An edge seen from the side: its ends, ordered by their place along the border.
struct profile_t {
    aas_segment_t points;
    float first;
    float last;

    // The point of this edge above or below `other`, which lies at `place`.
    vector3_t LevelWith(vector3_t other, float place) const {
        // On an edge that climbs from 0 to 20 between places 0 and 40, place 10 gives a height of
        // 5. The edge must have some extent along the border, or this divides by zero; Overlap
        // asks for places strictly inside it.
        return {other.x, other.y, points.start.z + (points.end.z - points.start.z) * (place - first) / (last - first)};
    }
};

profile_t ProfileOf(aas_segment_t edge, vector3_t outward) {
    // Both edges are measured along the same axis, so their places can be compared whichever way
    // each one runs. An outward of (0, 1, 0) gives (-1, 0, 0): an edge from x 0 to x 64 has the
    // places 0 and -64, and its ends are swapped.
    const vector3_t along = vector3_t{-outward.y, outward.x, 0} / Vec3_LengthSquared(outward);
    if (Vec3_Dot(edge.start, along) > Vec3_Dot(edge.end, along)) std::swap(edge.start, edge.end);
    return {edge, Vec3_Dot(edge.start, along), Vec3_Dot(edge.end, along)};
}

// Cuts both edges down to the stretch that they have in common.
std::pair<aas_segment_t, aas_segment_t> Overlap(const profile_t& near, const profile_t& far) {
    constexpr float SAME_EDGE = 0.5f;
    constexpr float SAME_PLACE = 0.1f;
    aas_segment_t own = near.points;
    aas_segment_t other = far.points;
    if (std::fabs(near.first - far.first) < SAME_EDGE && std::fabs(near.last - far.last) < SAME_EDGE)
        return {own, other};

    // Each end that sticks out is moved to where the other edge ends, at its own edge's height
    // there. Places 0 to 64 against 16 to 128 leave 16 to 64 of both. The edges must overlap,
    // which FindCrossings has checked.
    if (far.first - near.first >= SAME_PLACE) own.start = near.LevelWith(far.points.start, far.first);
    if (near.first - far.first >= SAME_PLACE) other.start = far.LevelWith(near.points.start, near.first);
    if (near.last - far.last >= SAME_PLACE) own.end = near.LevelWith(far.points.end, far.last);
    if (far.last - near.last >= SAME_PLACE) other.end = far.LevelWith(near.points.end, near.last);
    return {own, other};
}

// In the middle, or where one of the two slopes, at the end with the least climb.
crossing_t CrossingOf(int32_t edge, const aas_segment_t& own, const aas_segment_t& other, vector3_t outward) {
    const float riseAtStart = other.start.z - own.start.z;
    const float riseAtEnd = other.end.z - own.end.z;
    const float length = Vec3_Distance(other.start, other.end);
    // Rises that differ by less than 1 count as parallel, and the one at the start stands for
    // both.
    if (std::fabs(riseAtStart - riseAtEnd) < SAME_HEIGHT) {
        return {edge,  Vec3_Midpoint(own.start, own.end), Vec3_Midpoint(other.start, other.end), outward, riseAtStart,
                length};
    }
    // The comparison keeps the sign, so a drop of 20 at one end is chosen over a climb of 4 at the
    // other.
    if (riseAtStart < riseAtEnd) return {edge, own.start, other.start, outward, riseAtStart, length};
    return {edge, own.end, other.end, outward, riseAtEnd, length};
}

// The edge must run clockwise round its face, as seen from above.
void FindCrossings(int32_t clockwiseEdge, int to, std::optional<crossing_t>& best) {
    constexpr float ON_BORDER = 0.1f;
    const aas_segment_t edge = AAS_Edge(clockwiseEdge);
    // The horizontal direction to the left of the edge, which is away from a face walked
    // clockwise. An upright edge has none, and is left out.
    vector3_t outward = {edge.start.y - edge.end.y, edge.end.x - edge.start.x, 0};
    if (Vec3_Normalize(outward) == 0) return;

    const profile_t near = ProfileOf(edge, outward);
    const auto isOnBorder = [&](vector3_t point) {
        // As outward has no z, this is the distance from the upright plane through the edge, and
        // heights play no part.
        return std::fabs(Vec3_Dot(outward, point - edge.end)) <= ON_BORDER;
    };
    AAS_ForEachFloorEdge(to, [&](int32_t, int32_t reference) {
        const aas_segment_t floorEdge = AAS_Edge(reference);
        if (!isOnBorder(floorEdge.start) || !isOnBorder(floorEdge.end)) return;

        const profile_t far = ProfileOf(floorEdge, outward);
        // Edges that meet in no more than a point offer no way across.
        if (near.last <= far.first || far.last <= near.first) return;
        const auto [own, other] = Overlap(near, far);
        KeepBetter(best, CrossingOf(std::abs(clockwiseEdge), own, other, outward));
    });
}

// The best crossing from the floor of the area, and the best from its water surface; either may be
// missing.
struct border_t {
    std::optional<crossing_t> ground;
    std::optional<crossing_t> water;
};

border_t BorderBetween(int from, int to) {
    border_t border;
    for (const int32_t face : AAS_FacesOf(from)) {
        // Seen from inside the area, the surface is a ceiling, so its normal points down and is
        // negated before the test.
        const bool isSurface = AAS_AreaIsLiquid(from) && -AAS_FacePlane(face).normal.z >= LEVEL_NORMAL;
        // A floor's edges already run the way that FindCrossings needs. Those of a surface are
        // turned round, by their sign, unless the reference to the face is negative.
        for (const int32_t edge : AAS_EdgesOf(AAS_Face(face))) {
            if (AAS_FaceIsGround(face))
                FindCrossings(edge, to, border.ground);
            else if (isSurface)
                FindCrossings(face < 0 ? edge : -edge, to, border.water);
        }
    }
    return border;
}

bool Cross(int from, int to, const crossing_t& crossing, travelType_t type, uint16_t time) {
    // The start lies just across the edge, and the end far enough on to be well inside the next
    // area.
    return AAS_ReachCreate(from, {.area = to,
                                  .edgeNumber = crossing.edge,
                                  .start = Vec3_MA(crossing.start, START_PAST_EDGE, crossing.outward),
                                  .end = Vec3_MA(crossing.end, END_PAST_EDGE, crossing.outward),
                                  .travelType = type,
                                  .travelTime = time});
}

bool JumpOutOfWater(int from, int to, const crossing_t& water) {
    constexpr float BEFORE_BANK = 2;
    constexpr float ONTO_BANK = 15;
    // A point just before the bank and a full water jump below it. If that is not in liquid, the
    // water lies too low to jump from.
    const vector3_t afloat = Vec3_Raised(Vec3_MA(water.end, -BEFORE_BANK, water.outward), -aas_physics.maxWaterJump);
    // The box's bottom lies below its origin, so subtracting it raises the limit by that distance.
    if (!AAS_AreaIsLiquid(AAS_PointAreaNum(afloat)) || water.height >= aas_physics.maxWaterJump - STAND_BOX.mins.z)
        return false;

    return AAS_ReachCreate(from, {.area = to,
                                  .edgeNumber = water.edge,
                                  .start = water.start,
                                  .end = Vec3_MA(water.end, ONTO_BANK, water.outward),
                                  .travelType = TRAVELTYPE_WATERJUMP,
                                  .travelTime = AAS_TravelTime(aas_costs.waterJump)});
}

// One cannot jump from the bottom of deep water.
bool IsBarrier(const border_t& border) {
    constexpr float DEEPEST_WADE = 16;
    // The caller must have made sure that there is a ground crossing.
    const float height = border.ground->height;
    // Both heights are measured to the same bank, so their difference is the depth of the water.
    // With a bank at 40, a floor at 10 and a surface at 22, it is 30 - 18 = 12, shallow enough; a
    // surface at 30 gives 20, too deep.
    return height > 0 && height < aas_physics.maxBarrier &&
           (!border.water || height - border.water->height < DEEPEST_WADE);
}

bool DropOffLedge(int from, int to, const crossing_t& ledge) {
    constexpr float CLEAR_OF_WALL = 2;
    constexpr float CLEAR_OF_FLOOR = 4;
    if (aas_costs.maxFallHeight != 0 && aas_costs.maxFallHeight <= std::fabs(ledge.height)) return false;

    const vector3_t landing = Vec3_MA(ledge.end, CLEAR_OF_WALL, ledge.outward);
    // Straight above the landing at the height of the ledge, so the trace checks the fall and not
    // the step outward.
    const vector3_t top = {landing.x, landing.y, ledge.start.z};
    const vector3_t bottom = Vec3_Raised(landing, CLEAR_OF_FLOOR);
    const aas_box_trace_t fall = AAS_TraceBoundingBox(top, bottom, PRESENCETYPE_STAND, AAS_IGNORE_ENTITIES);
    // The way down must be free to its end, 4 above the landing, and the area there must be the
    // one asked for; otherwise the fall ends elsewhere.
    if (fall.startSolid || fall.fraction < 1 || AAS_PointAreaNum(Vec3_Raised(fall.endPosition, 1)) != to) return false;
    if (AAS_AnyClusterPortal(AAS_AreasOnLine(top, bottom))) return false;

    uint16_t time = AAS_TravelTime(AAS_WalkOffLedgeTime(ledge.height));
    // Here both penalties of a hard landing count, unlike in DropFrom.
    if (!AAS_AreaIsLiquid(to) && !AAS_AreaHasJumpPad(to)) time += AAS_FallPenalty(ledge.height, true);
    return AAS_ReachCreate(from, {.area = to,
                                  .edgeNumber = ledge.edge,
                                  .start = ledge.start,
                                  .end = landing,
                                  .travelType = TRAVELTYPE_WALKOFFLEDGE,
                                  .travelTime = time});
}

}  // namespace

bool AAS_ReachSharedFloorEdge(int from, int to) {
    constexpr float END_LIFT = 0.125f;
    if (!AAS_AreaIsGrounded(from) || !AAS_AreaIsGrounded(to)) return false;
    // An area that lies wholly above the other cannot share a floor edge with it, which spares the
    // search through the faces.
    if (!AAS_AreasWithin(from, to, NEIGHBOUR_DISTANCE) || AAS_HeightBetween(from, to) > 0) return false;

    std::optional<crossing_t> best;
    AAS_ForEachFloorEdge(from, [&](int32_t, int32_t reference) {
        for (const int32_t floor : AAS_FacesOf(to)) {
            if (!AAS_FaceIsGround(floor) || !AAS_FaceHasEdge(AAS_Face(floor), reference)) continue;

            const aas_segment_t edge = AAS_Edge(reference);
            const vector3_t middle = Vec3_Midpoint(edge.start, edge.end);
            // Taken from the floor of the area to be entered, with the edge as the floor that is
            // left walks it. An edge along +x over a level floor gives +y.
            const vector3_t outward = Vec3_Normalized(Vec3_Cross(edge.start - edge.end, AAS_StoredPlane(floor).normal));
            KeepBetter(best, {reference, middle, Vec3_Raised(middle, END_LIFT), outward,
                              middle.z + outward.z * START_PAST_EDGE, Vec3_Distance(edge.start, edge.end)});
        }
    });
    return best && Cross(from, to, *best, TRAVELTYPE_WALK, 1 + CrouchTime(from, to));
}

// Tries the cheapest way first, and the order matters: a low step is walked even from water, and a
// jump out of water goes before a barrier jump or a drop. With a maxStep of 18 and a maxBarrier of
// 32, a rise of 10 is walked, one of 25 jumped, a drop of 5 walked and one of 30 fallen.
bool AAS_ReachEdgeHeightStep(int from, int to) {
    if (!AAS_AreaCarriesPlayer(from) || !AAS_AreaCarriesPlayer(to)) return false;
    if (!AAS_AreasWithin(from, to, NEIGHBOUR_DISTANCE)) return false;

    const border_t border = BorderBetween(from, to);
    const std::optional<crossing_t>& ground = border.ground;
    const bool canJump = !AAS_AreaCrouchOnly(from) && !AAS_AreaCrouchOnly(to);

    if (ground && ground->height >= 0 && ground->height < aas_physics.maxStep)
        return Cross(from, to, *ground, TRAVELTYPE_WALK, CrouchTime(from, to));
    if (border.water && canJump && JumpOutOfWater(from, to, *border.water)) return true;
    if (!ground) return false;

    if (canJump && IsBarrier(border))
        return Cross(from, to, *ground, TRAVELTYPE_BARRIERJUMP, AAS_TravelTime(aas_costs.barrierJump));
    if (ground->height <= -aas_physics.maxStep) return DropOffLedge(from, to, *ground);
    // What is left is a drop lower than a step, or a rise that nothing above could manage, which
    // gives false.
    return ground->height < 0 && Cross(from, to, *ground, TRAVELTYPE_WALK, 1);
}
