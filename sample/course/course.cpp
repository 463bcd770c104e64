/*
 * Builds the solid map from the plan's measures: walls around the open boxes, the steps and slopes
 * inside them, then brushes for water, ice, clipping and the area portal. Masonry goes through
 * Dressed, which picks a shader for each side by where it faces and how high the brush lies.
 * Course_Scene adds the entities and, at the end, those that belong to the decoration.
 */
#include "course/course.h"

#include "base/geometry.h"
#include "course/look.h"
#include "course/plan.h"

namespace {

bool RoofsAnOpenRoom(const bounds_t& box) {
    // Only the middle of the underside is tested, so one slab shows the same shader over its whole
    // underside.
    const vector3_t underside = {(box.mins.x + box.maxs.x) / 2, (box.mins.y + box.maxs.y) / 2, box.mins.z};
    return Bounds_ContainsPoint(HALL, underside) || Bounds_ContainsPoint(POOL_HALL, underside);
}

// Masonry, with `top` on whatever faces up, and tiles in the pool.
sceneBrush_t Dressed(sceneBrush_t brush, const sceneShader_t& top) {
    const bounds_t box = Scene_BrushBounds(brush);
    brush.shader = WALL_SHADER;
    // Height decides on tiles: SHORE starts at z -128 like BASIN, so its slope is tiled although
    // World passes TRACK_SHADER, while LEDGE starts at 0 and keeps the track on top.
    for (sceneSide_t& side : brush.sides) {
        if (side.normal.z < 0)
            side.shader = RoofsAnOpenRoom(box) ? SKY_SHADER : CEILING_SHADER;
        else if (side.normal.z == 0)
            side.shader = box.maxs.z <= BASIN.maxs.z ? TILE_SHADER : WALL_SHADER;
        else
            side.shader = box.mins.z <= BASIN.mins.z ? TILE_SHADER : top;
    }
    return brush;
}

// Curves from the floor up the wall at the box's high y.
scenePatch_t QuarterPipe(const bounds_t& box) {
    const auto [mins, maxs] = box;
    // Three rows of control points, the middle one in the corner that the curve bends towards but
    // never reaches. For BANK the curve's middle lies at y 168, z 24. AddBankEnds in look.cpp
    // follows the same curve, so the two must change together.
    scenePatch_t patch = {BANK_SHADER, 3, 3};
    for (const vector3_t row : {vector3_t{0, mins.y, mins.z}, {0, maxs.y, mins.z}, {0, maxs.y, maxs.z}})
        for (const float x : {mins.x, (mins.x + maxs.x) / 2, maxs.x}) patch.points.push_back({x, row.y, row.z});
    return patch;
}

sceneModel_t World() {
    sceneModel_t world = {.patches = {QuarterPipe(BANK)}};
    for (const bounds_t& wall : Scene_WallsAround(Course_Rooms(), WALL_THICKNESS))
        world.brushes.push_back(Dressed(Scene_Box(wall), FLOOR_SHADER));

    for (const bounds_t& block : {STEP, LANDING, LEDGE})
        world.brushes.push_back(Dressed(Scene_Box(block), TRACK_SHADER));
    for (const bounds_t& slope : {RAMP, SHORE})
        world.brushes.push_back(Dressed(Scene_Ramp(slope, PLANETYPE_X), TRACK_SHADER));

    world.brushes.push_back(Scene_Box(WATER, WATER_SHADER));
    world.brushes.push_back(Scene_Box(CLIP_PILLAR, CLIP_SHADER));
    world.brushes.push_back(Scene_Box(ICE, ICE_SHADER));
    world.brushes.push_back(Scene_Box(DOOR_PORTAL, PORTAL_SHADER));
    return world;
}

mapEntity_t Volume(const char* className, const bounds_t& box, const sceneShader_t& shader, sceneKeys_t keys = {}) {
    return {.className = className, .keys = std::move(keys), .model = {{Scene_Box(box, shader)}}};
}

}  // namespace

std::vector<bounds_t> Course_Rooms() {
    return {HALL, GALLERY_PASSAGE, GALLERY, CLIMB, POOL_HALL, BASIN, DOORWAY, FINISH_ROOM};
}

mapScene_t Course_Scene() {
    mapScene_t scene = {
        .world = World(),
        .worldKeys = {{"message", "The Course"}, {"music", "music/course.wav"}},
        .entities =
            {
                {"runner_start", RUNNER_START, {{"angle", "0"}}},
                Volume("func_door", DOOR, DOOR_SHADER, {{"angle", "-1"}}),
                Volume("trigger_start", START_LINE, TRIGGER_SHADER),
                Volume("trigger_finish", FINISH_LINE, TRIGGER_SHADER),
                {"item_finish", FINISH_ITEM},
            },
    };
    for (const mapEntity_t& entity : Course_LookEntities()) scene.entities.push_back(entity);
    return scene;
}
