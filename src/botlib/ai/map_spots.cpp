/*
 * Collects the locations and camp spots among the map's entities and turns them into goals on
 * request. Loading empties both lists first, so it can be repeated for a new map. Entries are
 * stored in the map's order, and both lookups go from the back.
 */
#include "botlib/ai/map_spots.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"

namespace {

constexpr size_t MAX_SPOT_NAME = 127;
constexpr bounds_t SPOT_BOX = {{-8, -8, -8}, {8, 8, 8}};

struct mapSpot_t {
    vector3_t origin;
    int area;
    std::string name;
};

// A camp spot's "range", "weight", "wait" and "random" are for the game module, which reads them from the map.
struct {
    std::vector<mapSpot_t> locations;  // in the map's order; the last one read is the first one
    std::vector<mapSpot_t> campSpots;
} spots;

// A missing origin becomes zero and a missing message an empty name, so every entity yields a
// spot.
mapSpot_t ReadSpot(int entity) {
    const vector3_t origin = AAS_BSPEntityKeyVector(entity, "origin").value_or(vector3_t{});
    const char* name = AAS_BSPEntityKeyValue(entity, "message");
    return {origin, AAS_PointAreaNum(origin), std::string{name ? name : ""}.substr(0, MAX_SPOT_NAME)};
}

bot_goal_t SpotGoal(const mapSpot_t& spot) {
    return {.goalOrigin = spot.origin, .goalArea = spot.area, .box = SPOT_BOX};
}

}  // namespace

void MapSpots_Load() {
    MapSpots_Free();
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* className = AAS_BSPEntityKeyValue(entity, "classname");
        if (!className) continue;

        if (Str_Equal(className, "target_location")) {
            spots.locations.push_back(ReadSpot(entity));
        } else if (Str_Equal(className, "info_camp")) {
            const mapSpot_t spot = ReadSpot(entity);
            // Area 0 means that the point lies in no area. Such a camp spot is left out, while a
            // location is kept all the same.
            if (spot.area != 0) {
                spots.campSpots.push_back(spot);
            } else {
                BotPrint(BOTPRINT_MESSAGE, "camp spot at %1.1f %1.1f %1.1f in solid\n", spot.origin.x, spot.origin.y,
                         spot.origin.z);
            }
        }
    }
    if (aas.developer) {
        BotPrint(BOTPRINT_MESSAGE, "%zu map locations\n", spots.locations.size());
        BotPrint(BOTPRINT_MESSAGE, "%zu camp spots\n", spots.campSpots.size());
    }
}

void MapSpots_Free() {
    spots.locations.clear();
    spots.campSpots.clear();
}

bool BotFindMapLocationGoal(const char* name, bot_goal_t& goal) {
    const auto found = std::ranges::find_if(spots.locations.rbegin(), spots.locations.rend(),
                                            [name](const mapSpot_t& spot) { return Str_EqualNoCase(spot.name, name); });
    if (found == spots.locations.rend()) return false;

    goal = SpotGoal(*found);
    return true;
}

// With three spots, index 0 gives the last one read and returns 1, and index 2 gives the first one
// read and returns 3. Index 3 returns 0, with which a caller can start over. A negative index
// counts as 0.
int BotCampSpotGoalByIndex(int index, bot_goal_t& goal) {
    const size_t position = static_cast<size_t>(std::max(index, 0));
    if (position >= spots.campSpots.size()) return 0;

    goal = SpotGoal(spots.campSpots[spots.campSpots.size() - 1 - position]);
    return static_cast<int>(position) + 1;
}
