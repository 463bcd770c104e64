/*
 * Turns a position into an area that a route can lead to. AAS_BestReachableArea tries the point
 * itself, then a grid of points around and above it, lets the result sink to the floor, and falls
 * back on the areas that the box touches. AAS_JumpPadAreaForBox is for things that are reached in
 * flight: it predicts the throw of each jump pad until one hits the box.
 */
#include "botlib/aas/reachable_area.h"

#include <algorithm>

#include "botlib/aas/measures.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reach/jump_pads.h"
#include "botlib/aas/reach/probes.h"

namespace {

// Tries ever wider rings round the origin, ever higher up.
reachableSpot_t NearestOpenSpot(vector3_t origin) {
    constexpr int STEPS = 5;
    constexpr float STEP_LENGTH = 4;
    constexpr float SIDES[] = {-1, 0, 1};
    if (const int area = AAS_PointAreaNum(origin)) return {area, origin};

    // All rings of one height are tried before the next height, so a spot 16 units to the side
    // wins over one 4 units up. The farthest points lie 16 units off along each axis. Ring 0 is
    // the center itself.
    for (int height = 0; height < STEPS; ++height) {
        for (int ring = 0; ring < STEPS; ++ring) {
            const vector3_t center = Vec3_Raised(origin, STEP_LENGTH * static_cast<float>(height));
            for (const float x : SIDES) {
                for (const float y : SIDES) {
                    const vector3_t point = Vec3_MA(center, STEP_LENGTH * static_cast<float>(ring), {x, y, 0});
                    if (const int area = AAS_PointAreaNum(point)) return {area, point};
                }
            }
        }
    }
    return {};
}

// The small lift keeps a spot that lies right on the floor from starting in solid. Without a floor
// in range the end of the trace is used: from height 100 that is 50. The area there can be 0,
// which sends the caller to its fallback.
reachableSpot_t Settled(const reachableSpot_t& spot) {
    constexpr float LIFT = 0.25f;
    constexpr float LONGEST_DROP = 50;
    const vector3_t lifted = Vec3_Raised(spot.origin, LIFT);
    const aas_box_trace_t down = AAS_TraceDown(lifted, LIFT + LONGEST_DROP, PRESENCETYPE_CROUCH);
    if (down.startSolid) return {spot.area, lifted};
    return {AAS_PointAreaNum(down.endPosition), down.endPosition};
}

// If no area carries a player the first one is still given, so 0 comes back only for an empty list
// or an area 0 in it.
int AAS_FirstStandableLinkedArea(const std::vector<int>& areas) {
    const auto standable = std::ranges::find_if(areas, AAS_AreaCarriesPlayer);
    if (standable != areas.end()) return *standable;
    return areas.empty() ? 0 : areas.front();
}

reachableSpot_t AAS_BestReachableAreaSearch(vector3_t origin, const bounds_t& box) {
    reachableSpot_t spot = NearestOpenSpot(origin);
    // Settling can lose the area again, hence the second test. The fallback then returns the
    // origin as it was given, not lowered to the floor.
    if (spot.area != 0) spot = Settled(spot);
    if (spot.area != 0) return spot;
    return {AAS_FirstStandableLinkedArea(AAS_AreasInReachOf({origin + box.mins, origin + box.maxs})), origin};
}

// Among equal volumes the later area wins, and one of volume 0 is still chosen over none. An empty
// list gives 0.
int LargestOf(const std::vector<int>& areas) {
    int largest = 0;
    float largestVolume = 0;
    for (const int area : areas) {
        const float volume = AAS_VolumeOfArea(area);
        if (volume < largestVolume) continue;
        largest = area;
        largestVolume = volume;
    }
    return largest;
}

}  // namespace

reachableSpot_t AAS_BestReachableArea(vector3_t origin, const bounds_t& box) {
    if (aas.loaded) return AAS_BestReachableAreaSearch(origin, box);
    BotPrint(BOTPRINT_ERROR, "AAS_BestReachableArea: aas not loaded\n");
    return {0, origin};
}

// The first pad that hits decides, in the order of the entities. A pad can cover several areas,
// and the largest of them is returned.
int AAS_JumpPadAreaForBox(vector3_t origin, const bounds_t& box) {
    if (!aas.loaded) return 0;

    for (const int entity : AAS_EntitiesOfClass("trigger_push")) {
        const std::optional<jumpPad_t> pad = AAS_JumpPadLaunchInfo(entity);
        if (!pad) continue;

        const auto flight = AAS_PredictMovementToBox(pad->launch, {origin + box.mins, origin + box.maxs});
        if (flight && flight->stopEvent == MOVESTOP_BOX) return LargestOf(pad->padAreas);
    }
    return 0;
}
