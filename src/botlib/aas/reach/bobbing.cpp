// Platforms that swing to and fro along an axis. The map shows them half-way.
#include <algorithm>
#include <array>
#include <utility>

#include "botlib/aas/debug_lines.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reach/closest_edges.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"
#include "botlib/log.h"

namespace {

// Bits of the entity's spawnflags. X is tested first and wins when both are set; with neither, the
// mover goes up and down.
constexpr int BOBS_ALONG_X = 1;
constexpr int BOBS_ALONG_Y = 2;

// Where a rider's origin can be at one end of the swing.
struct deck_t {
    // In order round the outline, so that each corner and the next one bound a side.
    std::array<vector3_t, 4> corners;
    vector3_t center;
    int32_t place;  // of the mover's middle, on its axis
};

// A short way between the deck and an area's floor, in either direction.
struct hop_t {
    int area;
    vector3_t start;
    vector3_t end;
};

// Half the box's height leads from the mover's middle to its surface, and subtracting the standing
// box's mins.z leads on to the rider's origin: with a half height of 8 and a mins.z of -24, the
// deck lies 32 above `middle`.
deck_t DeckAt(const bounds_t& box, vector3_t middle, int axis) {
    const vector3_t half = (box.maxs - box.mins) * 0.5f;
    const vector3_t center = Vec3_Raised(middle, half.z - STAND_BOX.mins.z);
    const auto corner = [&](float x, float y) { return center + vector3_t{x * half.x, y * half.y, 0}; };
    return {{corner(1, 1), corner(1, -1), corner(-1, -1), corner(-1, 1)}, center, Math_FloatToInt(middle[axis])};
}

// The height limits are inclusive: from a start at z 100 the end may lie anywhere from -28 to 132.
// Up to 32 units across then passes at once; a longer hop needs a speed that carries it without
// any upward launch.
bool IsWithinAHop(const hop_t& hop) {
    constexpr float MOST_RISE = 32;
    constexpr float MOST_DROP = 128;
    constexpr float LONGEST_STEP_SQUARED = 1024.0001f;
    const vector3_t across = Vec3_Horizontal(hop.end - hop.start);
    if (Vec3_Length(across) > AAS_LongestJump()) return false;
    if (hop.start.z < hop.end.z - MOST_RISE || hop.end.z < hop.start.z - MOST_DROP) return false;
    return Vec3_LengthSquared(across) <= LONGEST_STEP_SQUARED || AAS_JumpHorizontalSpeed(0, hop.start, hop.end);
}

std::optional<hop_t> HopBetween(int area, const deck_t& deck, bool towardsDeck) {
    constexpr float FARTHEST_FLOOR = 192;
    constexpr float MOST_RISE_OVER_GAP = 16;
    const aas_plane_t deckPlane = {{0, 0, 1}, deck.center.z, PLANETYPE_Z};

    // Shared by all floors of the area and all four sides, so it ends as the nearest place
    // overall.
    closestStretches_t best;
    int32_t nearestFloor = 0;
    AAS_ForEachFloorEdge(area, [&](int32_t floor, int32_t edge) {
        // An equally near floor may lengthen the stretches but leaves the distance alone, so
        // nearestFloor stays the one that last lowered it.
        const float before = best.distance;
        for (size_t i = 0; i < deck.corners.size(); ++i) {
            const aas_segment_t side = {deck.corners[i], deck.corners[(i + 1) % deck.corners.size()]};
            AAS_ClosestEdgeSegments({AAS_Edge(std::abs(edge)), AAS_StoredPlane(floor)}, {side, deckPlane}, best);
        }
        if (best.distance < before) nearestFloor = floor;
    });
    // This also refuses an area that offered no edge: its distance is still 999999, and
    // nearestFloor was never set.
    if (best.distance > FARTHEST_FLOOR) return std::nullopt;

    const vector3_t onDeck = Vec3_Midpoint(best.second.start, best.second.end);
    hop_t hop = {area, Vec3_Midpoint(best.first.start, best.first.end), onDeck};
    if (!towardsDeck) std::swap(hop.start, hop.end);
    if (!IsWithinAHop(hop)) return std::nullopt;

    // A climb of more than 16 is allowed only where the deck's point is straight above or below
    // the floor face. From z 0, an end at 16 needs no such test and one at 17 does.
    const vector3_t belowDeck = AAS_LevelWithPlane(onDeck, AAS_StoredPlane(nearestFloor));
    if (hop.end.z - MOST_RISE_OVER_GAP > hop.start.z && !AAS_PointWithinFace(nearestFloor, belowDeck, FACE_TOLERANCE))
        return std::nullopt;
    return hop_t{area, Vec3_Raised(hop.start, 1), Vec3_Raised(hop.end, 1)};
}

// The highest area comes first.
std::vector<hop_t> AAS_ReachNearPolygon(const deck_t& deck, bool towardsDeck) {
    std::vector<hop_t> hops;
    // Area 0 stands for no area.
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        const std::optional<hop_t> hop = HopBetween(area, deck, towardsDeck);
        if (!hop) continue;
        AAS_DrawPermanentLine(hop->start, hop->end, towardsDeck ? DEBUG_COLOR_PATH : DEBUG_COLOR_WAY_OFF);
        hops.push_back(*hop);
    }
    std::ranges::reverse(hops);
    return hops;
}

// A little back from the edge, but not beyond the area.
vector3_t WaitingPlace(vector3_t edge, const deck_t& deck) {
    constexpr float WAITING_DISTANCE = 16;
    const vector3_t away = Vec3_Normalized(Vec3_Horizontal(edge - deck.center));
    const vector3_t farthest = Vec3_Raised(Vec3_MA(edge, WAITING_DISTANCE, away), 1);

    // With the edge at x 100 and the deck on its lower side, the line runs from x 101 to 116.
    // Within one area the wait is at 116; if a second area begins at 110, it is there; if the line
    // meets none, it is at the edge.
    std::array<int32_t, 2> areas;
    std::array<vector3_t, 2> entries;
    const int count = AAS_TraceAreas(Vec3_Raised(edge + away, 1), farthest, areas, entries);
    return count == 0 ? edge : count == 1 ? farthest : entries[1];
}

void LinkRide(aas_reach_link_t ride, const deck_t& boarding, const deck_t& leaving) {
    // Both ends of the swing travel with the link, the boarding end first.
    ride.edgeNumber = AAS_PackHalves(boarding.place, leaving.place);
    const std::vector<hop_t> waysOn = AAS_ReachNearPolygon(boarding, true);
    const std::vector<hop_t> waysOff = AAS_ReachNearPolygon(leaving, false);
    for (const hop_t& on : waysOn) {
        ride.start = WaitingPlace(on.start, boarding);
        for (const hop_t& off : waysOff) {
            BotLogPrintf("funcbob reach from area %d to %d\n", on.area, off.area);
            ride.area = off.area;
            ride.end = off.end;
            // The start was moved back from the edge and the end raised, so both are looked up
            // again before they are stored.
            if (AAS_PointAreaNum(ride.start) != 0 && AAS_PointAreaNum(ride.end) != 0) AAS_ReachCreate(on.area, ride);
        }
    }
}

void LinkMover(int entity, const mover_t& mover) {
    constexpr float DEFAULT_SWING = 32;
    const int flags = AAS_BSPEntityKeyInt(entity, "spawnflags").value_or(0);
    const int axis = flags & BOBS_ALONG_X ? PLANETYPE_X : flags & BOBS_ALONG_Y ? PLANETYPE_Y : PLANETYPE_Z;

    vector3_t swing = {};
    // This is the way from the middle to one end: a middle at 100 with the default of 32 swings
    // between 68 and 132.
    swing[axis] = AAS_EntityFloatOr(entity, "height", DEFAULT_SWING);
    const vector3_t low = Vec3_Midpoint(mover.box.mins, mover.box.maxs) - swing;
    const vector3_t high = Vec3_Midpoint(mover.box.mins, mover.box.maxs) + swing;
    BotLogPrintf("funcbob model %d, start = {%1.1f, %1.1f, %1.1f} end = {%1.1f, %1.1f, %1.1f}\n", mover.model, low.x,
                 low.y, low.z, high.x, high.y, high.z);

    const deck_t lowDeck = DeckAt(mover.box, low, axis);
    const deck_t highDeck = DeckAt(mover.box, high, axis);
    // A rider must have room at both ends, or there is no ride to link.
    if (AAS_PointAreaNum(lowDeck.center) == 0 || AAS_PointAreaNum(highDeck.center) == 0) return;

    const aas_reach_link_t ride = {.faceNumber = AAS_PackHalves(flags, mover.model),
                                   .travelType = TRAVELTYPE_FUNCBOB | AAS_TeamRestriction(entity),
                                   .travelTime = AAS_TravelTime(aas_costs.bobbingMover)};
    LinkRide(ride, lowDeck, highDeck);
    // A sideways mover serves both directions; one on the Z axis is linked from lowDeck to
    // highDeck only.
    if (axis != PLANETYPE_Z) LinkRide(ride, highDeck, lowDeck);
}

}  // namespace

void AAS_ReachBobbingMovers() {
    for (const int entity : AAS_EntitiesOfClass("func_bobbing")) {
        if (const std::optional<mover_t> mover =
                AAS_ReadMover(entity, "func_bobbing without model\n", "func_bobbing with invalid model number\n"))
            LinkMover(entity, *mover);
    }
}
