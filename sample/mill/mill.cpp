/*
 * Builds the mill's map scene from the plan's boxes. The rooms are open space, and the solid world
 * is the walls that Scene_WallsAround puts round them, with the blocks, ladders, water and door
 * portal added as further brushes. Mill_Scene joins that world with the entities that move,
 * trigger or mark a spot, then appends those of the decoration. Nothing is kept between calls, so
 * each call builds the scene anew.
 */
#include "mill/mill.h"

#include "base/text.h"
#include "mill/look.h"
#include "mill/plan.h"

namespace {

// Masonry with `top` on whatever faces up, and tiles below the water.
sceneBrush_t Dressed(sceneBrush_t brush, const sceneShader_t& top) {
    const bounds_t box = Scene_BrushBounds(brush);
    brush.shader = WALL_SHADER;
    for (sceneSide_t& side : brush.sides) {
        // The basin's top at 0 and its floor at -192 decide where tiles go. The divider spans -96
        // to 0: its sides get tiles because its top is not above 0, but its upper face keeps
        // `top`, since its bottom is above -192.
        if (side.normal.z < 0)
            side.shader = CEILING_SHADER;
        else if (side.normal.z == 0)
            side.shader = box.maxs.z <= BASIN.maxs.z ? TILE_SHADER : WALL_SHADER;
        else
            side.shader = box.mins.z <= BASIN.mins.z ? TILE_SHADER : top;
    }
    return brush;
}

sceneModel_t World() {
    sceneModel_t world;
    for (const bounds_t& wall : Scene_WallsAround(Mill_Rooms(), WALL_THICKNESS))
        world.brushes.push_back(Dressed(Scene_Box(wall), FLOOR_SHADER));
    for (const bounds_t& block : {BALCONY, NEAR_LEDGE, FAR_LEDGE, SHELF, DIVIDER})
        world.brushes.push_back(Dressed(Scene_Box(block), TRACK_SHADER));
    for (const bounds_t& ladder : {LADDER, PIT_LADDER}) world.brushes.push_back(Scene_Box(ladder, LADDER_SHADER));

    world.brushes.push_back(Scene_Box(WATER, WATER_SHADER));
    world.brushes.push_back(Scene_Box(DOOR_PORTAL, PORTAL_SHADER));
    return world;
}

mapEntity_t Volume(const char* className, const bounds_t& box, const sceneShader_t& shader, sceneKeys_t keys = {}) {
    return {.className = className, .keys = std::move(keys), .model = {{Scene_Box(box, shader)}}};
}

// %g leaves out trailing zeros, so 144 becomes "144" and 8000 / 1000.0f becomes "8".
std::string Number(float value) {
    return Str_Format("%g", value);
}

}  // namespace

// The two cistern rooms leave a gap from 1712 to 1728, just WALL_THICKNESS wide, for the wall
// between them. The basin below joins them.
std::vector<bounds_t> Mill_Rooms() {
    return {YARD, DOORWAY, LADDER_HALL, BRIDGE_HALL, ALCOVE, CISTERN_ENTRY, CISTERN_EXIT, BASIN, LIFT_PIT, LOFT};
}

// A trigger finds its spot by name, so a `target` here needs an entity with the same `targetname`.
// Without one, touching the trigger prints a message and moves nobody.
mapScene_t Mill_Scene() {
    constexpr int32_t ALONG_X = 1;  // the bobbing platform's spawn flag
    mapScene_t scene = {
        .world = World(),
        .worldKeys = {{"message", "The Mill"}, {"music", "music/course.wav"}},
        .entities =
            {
                {"runner_start", RUNNER_START, {{"angle", "0"}}},
                Volume("trigger_start", START_LINE, TRIGGER_SHADER),
                Volume("func_door", DOOR, DOOR_SHADER, {{"angle", "-1"}}),
                Volume("func_bobbing", BOBBER, MOVER_SHADER,
                       {{"height", Number(BOB_REACH)},
                        {"speed", Number(BOB_PERIOD_MSEC / 1000.0f)},
                        {"spawnflags", Str_Format("%i", ALONG_X)}}),
                Volume("trigger_teleport", TELEPORTER, TRIGGER_SHADER, {{"target", "cistern"}}),
                {"misc_teleporter_dest", ARRIVAL, {{"targetname", "cistern"}, {"angle", "0"}}},
                Volume("func_plat", LIFT, MOVER_SHADER, {{"height", Number(LIFT_TRAVEL)}, {"speed", "200"}}),
                Volume("trigger_push", JUMP_PAD, TRIGGER_SHADER, {{"target", "apex"}}),
                {"target_position", APEX, {{"targetname", "apex"}}},
                Volume("trigger_finish", FINISH_LINE, TRIGGER_SHADER),
                {"item_finish", FINISH_ITEM},
            },
    };
    for (const mapEntity_t& entity : Mill_LookEntities()) scene.entities.push_back(entity);
    return scene;
}
