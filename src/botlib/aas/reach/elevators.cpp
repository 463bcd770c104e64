// Platforms that rise when a player steps on them. The map shows them at the top.
#include <array>

#include "base/geometry.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

// Heights above the platform's surface.
constexpr float SEARCH_FLOOR = 18;
constexpr float RIDER_HEIGHT = 26;
constexpr float LOOKOUT_HEIGHT = 34;

// With the first look at 18 above the surface, the last of the 16 is at 78.
constexpr int SEARCH_STEPS = 16;
constexpr float SEARCH_STEP = 4;
constexpr size_t RIM_POINTS = 8;

// What the searches for one platform share. Links are made from copies of `ride`, with the area,
// start and end filled in.
struct elevator_t {
    aas_reach_link_t ride;  // all but its places
    vector3_t top;          // the middle of the surface, at either end of the way
    vector3_t bottom;
    bounds_t rim;  // the box round which floors are looked for; each search leaves it wider
};

struct stop_t {
    int area;
    vector3_t point;
};

// A "height" key overrides the one worked out from the lip. A box from z 0 to 100 with the default
// lip of 8 travels 92, so its surface goes from 100 down to 8; at a speed of 200 that takes 46
// hundredths of a second, plus the cost of starting.
elevator_t ReadElevator(int entity, const mover_t& mover) {
    constexpr float DEFAULT_LIP = 8;
    constexpr float DEFAULT_SPEED = 200;
    constexpr float TIME_PER_SECOND = 100;

    const auto [mins, maxs] = mover.box;
    const float lip = AAS_EntityFloatOr(entity, "lip", DEFAULT_LIP);
    const float height = AAS_EntityFloatOr(entity, "height", maxs.z - (mins.z + lip));
    const float speed = AAS_EntityFloatOr(entity, "speed", DEFAULT_SPEED);
    const vector3_t top = Vec3_Midpoint({mins.x, mins.y, maxs.z}, maxs);
    return {.ride = {.faceNumber = mover.model,
                     .edgeNumber = Math_FloatToInt(height),
                     .travelType = TRAVELTYPE_ELEVATOR | AAS_TeamRestriction(entity),
                     .travelTime = AAS_TravelTime(TIME_PER_SECOND * height / speed + aas_costs.startElevator)},
            .top = top,
            .bottom = Vec3_Raised(top, -height),
            .rim = Bounds_Widened(mover.box, 1)};
}

// The middles of the sides, then the corners.
std::array<vector3_t, RIM_POINTS> RimPoints(const bounds_t& rim, vector3_t middle) {
    const auto [mins, maxs] = rim;
    const float z = middle.z + SEARCH_FLOOR;
    return {{{mins.x, middle.y, z},
             {middle.x, maxs.y, z},
             {maxs.x, middle.y, z},
             {middle.x, mins.y, z},
             {mins.x, maxs.y, z},
             {maxs.x, maxs.y, z},
             {maxs.x, mins.y, z},
             {mins.x, mins.y, z}}};
}

// Gives the lowest of the tried points that lies in an area fit for a player and passes `suits`.
// The point is where the probe stood, not the floor beneath it.
std::optional<stop_t> SearchUpwards(vector3_t point, auto suits) {
    for (int i = 0; i < SEARCH_STEPS; ++i, point.z += SEARCH_STEP) {
        const int area = AAS_PointAreaNum(point);
        if (area != 0 && AAS_AreaCarriesPlayer(area) && suits(point)) return stop_t{area, point};
    }
    return std::nullopt;
}

bool LinkToExit(const elevator_t& elevator, const stop_t& entry, vector3_t rimPoint) {
    constexpr float WAITING_DISTANCE = 24;
    constexpr float ABOVE_SURFACE = 2;
    // An exit counts only if a crouching player's box can pass unhindered from above the raised
    // platform to the point.
    const std::optional<stop_t> exit = SearchUpwards(rimPoint, [&](vector3_t point) {
        return AAS_TraceBoundingBox(Vec3_Raised(elevator.top, LOOKOUT_HEIGHT), Vec3_Raised(point, 1),
                                    PRESENCETYPE_CROUCH, AAS_IGNORE_ENTITIES)
                   .fraction == 1;
    });
    if (!exit || exit->area == entry.area || !AAS_AreaIsGrounded(exit->area)) return false;
    // Several rim points can fall in the same area, so the second and later ones would repeat the
    // link.
    if (AAS_ReachExists(entry.area, exit->area)) return false;

    // Normalized before it is flattened, so a higher entry gives a shorter step back: an offset of
    // 30 across and 40 up moves the start 24 * 0.6 = 14.4 units, not 24.
    const vector3_t away = Vec3_Normalized(entry.point - Vec3_Raised(elevator.bottom, ABOVE_SURFACE));
    aas_reach_link_t ride = elevator.ride;
    ride.area = exit->area;
    ride.start = Vec3_MA(entry.point, WAITING_DISTANCE, Vec3_Horizontal(away));
    ride.end = exit->point;
    // A start still inside the widened rim is refused.
    return !Bounds_ContainsPoint(elevator.rim, ride.start) && AAS_ReachCreate(entry.area, ride);
}

// All eight points are tried at one width before success ends the search. The rim is widened in
// the caller's elevator and stays so: the first call looks at 5, 9 and 13 units outside the mover,
// and the next goes on from where it stopped.
void LinkToExits(elevator_t& elevator, const stop_t& entry) {
    constexpr int WIDENINGS = 3;
    constexpr float WIDENING = 4;
    bool found = false;
    for (int i = 0; i < WIDENINGS && !found; ++i) {
        elevator.rim = Bounds_Widened(elevator.rim, WIDENING);
        for (const vector3_t point : RimPoints(elevator.rim, elevator.top)) found |= LinkToExit(elevator, entry, point);
    }
}

void LinkElevator(elevator_t elevator) {
    for (size_t i = 0; i < RIM_POINTS; ++i) {
        // The points are worked out anew each time, because the search for exits may have widened
        // the rim since the last one.
        const auto entry = SearchUpwards(RimPoints(elevator.rim, elevator.bottom)[i], [](vector3_t) { return true; });
        if (entry) LinkToExits(elevator, *entry);
    }

    // For one who is on the platform already.
    if (const int shaft = AAS_PointAreaNum(Vec3_Raised(elevator.top, RIDER_HEIGHT)))
        LinkToExits(elevator, {shaft, Vec3_Raised(elevator.bottom, RIDER_HEIGHT)});
}

}  // namespace

void AAS_ReachPlatforms() {
    // An entity for which AAS_ReadMover gives nothing is passed over.
    for (const int entity : AAS_EntitiesOfClass("func_plat")) {
        if (const std::optional<mover_t> mover =
                AAS_ReadMover(entity, "func_plat without model\n", "func_plat with invalid model number\n"))
            LinkElevator(ReadElevator(entity, *mover));
    }
}
